#pragma once
// A temporary product tree, <root>/bpy_ostrivel/, holding copies of the
// deliverables, with the cookie file where the libraries look for it.
#include <dlfcn.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace testsupport {

namespace fs = std::filesystem;

// build/bin of this build.
fs::path BuildBin();
// A new empty folder below this process's folder of the temp folder (TMPDIR),
// which goes when the process ends.
fs::path NewTempDir(const std::string& stem);

class BpyTree {
 public:
  // Copies the named files of build/bin into <root>/bpy_ostrivel/bin/.
  explicit BpyTree(const std::vector<std::string>& files, const std::string& rootName = "root");
  // Removes the tree; a library loaded from it stays usable.
  ~BpyTree();
  BpyTree(const BpyTree&) = delete;
  BpyTree& operator=(const BpyTree&) = delete;
  // The same below a root of the caller's choosing, made when missing.
  static std::unique_ptr<BpyTree> At(const fs::path& root, const std::vector<std::string>& files);
  const fs::path& root() const { return root_; }
  fs::path bin() const { return root_ / "bpy_ostrivel" / "bin"; }
  fs::path CookieFile() const;
  // Written as the login window writes it: the user's own, mode 0600.
  void WriteCookieFile(const std::string& content) const;
  void RemoveCookieFile() const;

 private:
  BpyTree(fs::path root, const std::vector<std::string>& files);
  fs::path root_;
};

// A library opened with dlopen and bound by name, as the scripting side binds it.
class LoadedLibrary {
 public:
  explicit LoadedLibrary(const fs::path& path);
  ~LoadedLibrary();
  LoadedLibrary(const LoadedLibrary&) = delete;
  LoadedLibrary& operator=(const LoadedLibrary&) = delete;

  template <class Fn>
  Fn* Get(const char* name) const {
    void* sym = dlsym(handle_, name);
    if (!sym) throw std::runtime_error(std::string("no export ") + name);
    return reinterpret_cast<Fn*>(sym);
  }
  void* handle() const { return handle_; }
  void Close();
  // Leaves the library loaded for the rest of the process.
  void KeepLoaded() { handle_ = nullptr; }

 private:
  void* handle_ = nullptr;
};

// Makes `folder` the current folder while it lives, then puts the one before back.
class CurrentFolder {
 public:
  explicit CurrentFolder(const fs::path& folder) : before_(fs::current_path()) { fs::current_path(folder); }
  ~CurrentFolder() {
    std::error_code ignored;
    fs::current_path(before_, ignored);
  }
  CurrentFolder(const CurrentFolder&) = delete;
  CurrentFolder& operator=(const CurrentFolder&) = delete;

 private:
  fs::path before_;
};

// Exports of one kind share one type: a table of their names binds them all through it.
template <class Fn, class... Same>
constexpr bool kOneType = (std::is_same_v<Fn, Same> && ...);

// `content` into `file` as the login window keeps it (the user's own, mode 0600), folders made.
void WriteOwnCookieFile(const fs::path& file, const std::string& content);

// The cookie file text the login window writes for one cookie.
std::string CookieRecord(const std::string& name, const std::string& value,
                         const std::string& domain, const std::string& path = "/");

}  // namespace testsupport
