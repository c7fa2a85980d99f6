#pragma once
// Reading a whole file that must be a regular file of bounded size.
#include <cstddef>
#include <optional>
#include <string>

namespace ostrivel {

// The bytes of `path` when it is a regular file of at most `maxBytes`; none for
// a missing or unreadable path, a FIFO, a device or a directory (never waits on
// one), or a larger file.
std::optional<std::string> ReadRegularFile(const std::string& path, size_t maxBytes);
// The same for a file already open for reading (O_NONBLOCK, so that a FIFO did not
// hold the opening); the descriptor stays open.
std::optional<std::string> ReadRegularFile(int fd, size_t maxBytes);

}  // namespace ostrivel
