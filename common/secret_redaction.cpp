// Redaction of session cookies and storage credentials from outgoing texts.
#include "secret_redaction.h"

#include <algorithm>

#include "text.h"

namespace ostrivel {
namespace {

// Bare values shorter than this stay out of CookieSecrets' list. Their name=value pair still goes
// in.
constexpr size_t kMinBareValue = 8;
constexpr std::string_view kMask = "***";

}  // namespace

std::string RedactSecrets(std::string text, const std::vector<std::string>& secrets) {
  // Longest first, so that a secret holding another one goes whole.
  std::vector<std::string_view> order(secrets.begin(), secrets.end());
  std::sort(order.begin(), order.end(),
            [](std::string_view a, std::string_view b) { return a.size() > b.size(); });
  for (const auto secret : order) {
    if (secret.empty()) continue;
    // The next search starts just past the inserted mask. Worked: in "aaaa" with secret "aa", the
    // first hit gives "***aa", and the search from index 3 masks the rest, giving "******".
    for (auto at = text.find(secret); at != std::string::npos;
         at = text.find(secret, at + kMask.size()))
      text.replace(at, secret.size(), kMask);
  }
  return text;
}

std::vector<std::string> CookieSecrets(std::string_view cookie) {
  std::vector<std::string> secrets;
  if (cookie.empty()) return secrets;
  secrets.emplace_back(cookie);
  size_t start = 0;
  // Pieces between ';' are trimmed of spaces, and one with no '=' or an empty value adds nothing.
  // Worked: "a=12345678; b=x" gives the whole text, "a=12345678", "12345678" and "b=x", but not
  // "x".
  while (start < cookie.size()) {
    auto end = cookie.find(';', start);
    if (end == std::string_view::npos) end = cookie.size();
    const auto pair = Trim(cookie.substr(start, end - start), " ");
    const auto eq = pair.find('=');
    if (eq != std::string_view::npos && eq + 1 < pair.size()) {
      secrets.emplace_back(pair);
      const auto value = pair.substr(eq + 1);
      if (value.size() >= kMinBareValue) secrets.emplace_back(value);
    }
    start = end + 1;
  }
  return secrets;
}

}  // namespace ostrivel
