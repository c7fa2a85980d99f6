#pragma once
// Secrets taken out of texts that leave the library: results, printed lines, files.
#include <string>
#include <string_view>
#include <vector>

namespace ostrivel {

// Every occurrence of a secret in `text` becomes "***". Empty secrets are skipped.
std::string RedactSecrets(std::string text, const std::vector<std::string>& secrets);

// The secrets of a Cookie header text: the whole text, each name=value pair, and
// each value of 8 bytes or more (shorter ones would match ordinary text).
std::vector<std::string> CookieSecrets(std::string_view cookie);

}  // namespace ostrivel
