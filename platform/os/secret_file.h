#pragma once
// Files that hold a secret, below a folder of the product's tree: kept only in a regular file of the
// user's own that only the user may read, never a link, in folders that nobody else may change.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace ostrivel {

// The one rule for the folders of <root>/<relative>, for writing, removing and reading alike: the
// root and each folder of `relative` below it may be reached through a link, but each folder reached
// must be the user's own or root's and writable by nobody else (no group or other write bit), or
// the place counts as having no file.

// Appends `bytes` to <root>/<relative>, whole or not at all. Missing folders of `relative` are made.
// A missing file is made with mode 0600; one that is a link, not a regular file, not the user's own,
// of another mode than 0600 or with more than one name is replaced by a new file, never appended
// to. False when the bytes were not written; a short write is cut back off the file.
bool AppendToSecretFile(const std::string& root, std::string_view relative, std::string_view bytes);
// The same, but the file then holds `bytes` alone: a file of the user's own is cut to nothing first
// (never one that is not, which is replaced as above). False, and the old content kept, when it
// cannot be cut.
bool StartSecretFile(const std::string& root, std::string_view relative, std::string_view bytes);
// Removes <root>/<relative> (a link there itself, never what it names).
void RemoveSecretFile(const std::string& root, std::string_view relative);
// The bytes of <root>/<relative> when it is the file the writer keeps: a regular file of at most
// `maxBytes`, not a link, the user's own, of mode 0600, with one name. None otherwise.
std::optional<std::string> ReadSecretFile(const std::string& root, std::string_view relative, size_t maxBytes);

}  // namespace ostrivel
