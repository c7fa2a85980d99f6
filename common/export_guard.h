#pragma once
// The one boundary guard of every export: nothing thrown inside an export
// reaches the caller; the export answers with its failure value instead.
#include <cstring>
#include <new>
#include <string>
#include <string_view>

namespace ostrivel {

template <class Result, class Body>
Result GuardedExport(Result failure, Body&& body) noexcept {
  try {
    return body();
  } catch (...) {
    return failure;
  }
}

template <class Body>
void GuardedExport(Body&& body) noexcept {
  try {
    body();
  } catch (...) {
  }
}

// A null text pointer from the caller reads as the empty text.
inline std::string TextArg(const char* text) { return text ? std::string(text) : std::string(); }

// A new block the caller owns: the text up to its first NUL byte, NUL-terminated.
// Null when even that cannot be allocated.
inline char* NewText(std::string_view text) noexcept {
  const std::string_view cut = text.substr(0, text.find('\0'));
  char* block = new (std::nothrow) char[cut.size() + 1];
  if (!block) return nullptr;
  std::memcpy(block, cut.data(), cut.size());
  block[cut.size()] = '\0';
  return block;
}

// A new-text export: the body's text as a new block, or `failure` as one.
template <class Body>
char* NewTextExport(std::string_view failure, Body&& body) noexcept {
  try {
    return NewText(body());
  } catch (...) {
    return NewText(failure);
  }
}

}  // namespace ostrivel
