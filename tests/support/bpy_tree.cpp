#include "bpy_tree.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>

namespace testsupport {

fs::path BuildBin() { return fs::path(OSTRIVEL_BIN_DIR); }

namespace {

fs::path TestTempBase() { return fs::temp_directory_path() / ("ostrivel-tests-" + std::to_string(getpid())); }

// The test process leaves nothing in the temporary folder.
void RemoveTestTempBase() {
  std::error_code error;
  fs::remove_all(TestTempBase(), error);
}

}  // namespace

fs::path NewTempDir(const std::string& stem) {
  static std::atomic<int> counter{0};
  static const bool cleaned = std::atexit(RemoveTestTempBase) == 0;
  (void)cleaned;
  const fs::path base = TestTempBase();
  const fs::path dir = base / (stem + "-" + std::to_string(counter++));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

BpyTree::BpyTree(const std::vector<std::string>& files, const std::string& rootName)
    : BpyTree(At(NewTempDir(rootName), files)) {}

BpyTree BpyTree::At(const fs::path& root, const std::vector<std::string>& files) {
  BpyTree tree(root);
  fs::create_directories(tree.bin());
  for (const auto& f : files) fs::copy_file(BuildBin() / f, tree.bin() / f);
  return tree;
}

fs::path BpyTree::CookieFile() const {
  return root_ / "bpy_ostrivel" / "temp_data" / "cookies" / "OstrivelCookie.txt";
}

void BpyTree::WriteCookieFile(const std::string& content) const {
  fs::create_directories(CookieFile().parent_path());
  std::ofstream(CookieFile(), std::ios::binary) << content;
}

void BpyTree::RemoveCookieFile() const { fs::remove(CookieFile()); }

LoadedLibrary::LoadedLibrary(const fs::path& path) {
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle_) throw std::runtime_error(std::string("dlopen: ") + dlerror());
}

LoadedLibrary::~LoadedLibrary() { Close(); }

void LoadedLibrary::Close() {
  if (handle_) dlclose(handle_);
  handle_ = nullptr;
}

std::string CookieRecord(const std::string& name, const std::string& value,
                         const std::string& domain, const std::string& path) {
  return "Cookie Name: " + name + "\r\nCookie Value: " + value + "\r\nCookie Domain: " + domain +
         "\r\nCookie Path: " + path + "\r\n\r\n";
}

}  // namespace testsupport
