/*
 * Builds throwaway copies of the product tree for tests, plus small helpers around them.
 * NewTempDir hands out numbered folders below one per-process root, which is deleted when the
 * process exits. A BpyTree copies named build outputs into its bin folder and deletes its whole
 * root when destroyed. LoadedLibrary wraps dlopen and dlclose, and the cookie helpers write the
 * cookie file with owner-only permissions, in the record layout CookieRecord builds.
 */
#include "bpy_tree.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>

namespace testsupport {

// The path comes from the OSTRIVEL_BIN_DIR macro.
fs::path BuildBin() { return fs::path(OSTRIVEL_BIN_DIR); }

namespace {

// This process's folder below the temp folder, removed when the process ends
// (by the process that made it, not by a forked child).
class ProcessTempRoot {
 public:
  ProcessTempRoot()
      : owner_(getpid()),
        path_(fs::temp_directory_path() / ("ostrivel-tests-" + std::to_string(owner_))) {}
  ~ProcessTempRoot() {
    std::error_code ignored;
    if (getpid() == owner_) fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  const pid_t owner_;
  const fs::path path_;
};

}  // namespace

fs::path NewTempDir(const std::string& stem) {
  // Both statics are made on the first call, and the root is removed when static objects are
  // destroyed at exit. The counter is shared by all stems and is atomic so names stay distinct
  // across threads: stems cefca then root give cefca-0 and root-1.
  static const ProcessTempRoot base;
  static std::atomic<int> counter{0};
  const fs::path dir = base.path() / (stem + "-" + std::to_string(counter++));
  // Clears anything already in the folder, such as one left by an earlier process that had the
  // same process id.
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

BpyTree::BpyTree(const std::vector<std::string>& files, const std::string& rootName)
    : BpyTree(NewTempDir(rootName), files) {}

BpyTree::BpyTree(fs::path root, const std::vector<std::string>& files) : root_(std::move(root)) {
  fs::create_directories(bin());
  // copy_file with default options throws if a source file is missing or the target already
  // exists.
  for (const auto& f : files) fs::copy_file(BuildBin() / f, bin() / f);
}

std::unique_ptr<BpyTree> BpyTree::At(const fs::path& root, const std::vector<std::string>& files) {
  return std::unique_ptr<BpyTree>(new BpyTree(root, files));
}

BpyTree::~BpyTree() {
  std::error_code ignored;
  // The error_code overload keeps the destructor from throwing when removal fails.
  fs::remove_all(root_, ignored);
}

fs::path BpyTree::CookieFile() const {
  return root_ / "bpy_ostrivel" / "temp_data" / "cookies" / "OstrivelCookie.txt";
}

void BpyTree::WriteCookieFile(const std::string& content) const {
  WriteOwnCookieFile(CookieFile(), content);
}

void BpyTree::RemoveCookieFile() const { fs::remove(CookieFile()); }

LoadedLibrary::LoadedLibrary(const fs::path& path) {
  // RTLD_NOW resolves every symbol at load, so an unresolved one fails here rather than at its
  // first call.
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle_) throw std::runtime_error(std::string("dlopen: ") + dlerror());
}

LoadedLibrary::~LoadedLibrary() { Close(); }

void LoadedLibrary::Close() {
  if (handle_) dlclose(handle_);
  // Nulling the handle makes a second Close, and the destructor after Close or KeepLoaded, do
  // nothing.
  handle_ = nullptr;
}

void WriteOwnCookieFile(const fs::path& file, const std::string& content) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << content;
  // Permissions are set after the write, so the file ends readable and writable by its owner only.
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
}

std::string CookieRecord(const std::string& name, const std::string& value,
                         const std::string& domain, const std::string& path) {
  return "Cookie Name: " + name + "\r\nCookie Value: " + value + "\r\nCookie Domain: " + domain +
         "\r\nCookie Path: " + path + "\r\n\r\n";
}

}  // namespace testsupport
