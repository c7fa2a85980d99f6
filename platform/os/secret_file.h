#pragma once
// Files that hold a secret, below a folder of the product's tree: written only into a regular file
// of the user's own that only the user may read, never through a link.
#include <string>
#include <string_view>

namespace ostrivel {

// Appends `bytes` to <root>/<relative>. `root` is taken as it is (the product's own folder); each
// folder of `relative` below it must be a real folder, never a link, and is made when missing. A
// missing file is made with mode 0600; one that is a link, not a regular file, not the user's own,
// of another mode than 0600 or with more than one name is replaced by a new file, never appended
// to. False when the bytes were not all written (nothing is written when the file cannot be
// replaced).
bool AppendToSecretFile(const std::string& root, std::string_view relative, std::string_view bytes);
// Removes <root>/<relative> (a link there itself, never what it names) when no folder on the way
// is a link.
void RemoveSecretFile(const std::string& root, std::string_view relative);

}  // namespace ostrivel
