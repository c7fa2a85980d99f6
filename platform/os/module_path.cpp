// Module handles and paths as Windows gives them, from what the loader knows of each object.
#include "module_path.h"

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>

namespace ostrivel {
namespace {

std::string ProgramPath() {
  char buf[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf);
  return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

std::string Absolute(std::string path) {
  if (path.empty() || path.front() == '/') return path;
  char cwd[PATH_MAX];
  if (!getcwd(cwd, sizeof cwd)) return path;
  return std::string(cwd) + "/" + path;
}

// "." and ".." taken away by the text alone, doubled separators made one, as Windows reports a
// module's full path; links stay as they are.
std::string Lexical(const std::string& path) { return std::filesystem::path(path).lexically_normal().string(); }

// The paths fixed at load, by load address. Never destroyed: modules unload at exit after the
// process's static objects are gone. The loader is never called with the lock held, so that a load
// (which holds the loader's lock) and a lookup cannot wait for each other.
struct FixedPaths {
  std::mutex mutex;
  std::map<const void*, std::string> byBase;
};
FixedPaths& Fixed() {
  static auto* const fixed = new FixedPaths;
  return *fixed;
}

std::string PathFromLoader(const void* address) {
  const std::string path = ModuleLoadNameOf(address);
  if (path.empty()) return path;
  // The main program reports its argv[0]-style name; ask the kernel instead.
  if (path.find('/') == std::string::npos) return ProgramPath();
  return Lexical(Absolute(path));
}

template <class Char>
size_t FindFolderNameIn(std::basic_string_view<Char> path, std::basic_string_view<Char> folder) {
  constexpr Char kSeparator = '/';
  if (folder.empty()) return std::basic_string_view<Char>::npos;
  for (size_t at = path.find(folder); at != std::basic_string_view<Char>::npos; at = path.find(folder, at + 1)) {
    const size_t end = at + folder.size();
    if ((at == 0 || path[at - 1] == kSeparator) && end < path.size() && path[end] == kSeparator) return at;
  }
  return std::basic_string_view<Char>::npos;
}

}  // namespace

size_t FindFolderName(std::string_view path, std::string_view folder) { return FindFolderNameIn(path, folder); }
size_t FindFolderName(std::wstring_view path, std::wstring_view folder) { return FindFolderNameIn(path, folder); }

void* ModuleBaseOf(const void* address) {
  Dl_info info{};
  if (!address || !dladdr(address, &info)) return nullptr;
  return info.dli_fbase;
}

std::string ModuleLoadNameOf(const void* address) {
  Dl_info info{};
  if (!address || !dladdr(address, &info) || !info.dli_fname) return std::string();
  return info.dli_fname;
}

std::string ModulePathOf(const void* address) {
  if (!address) return ProgramPath();
  if (const void* base = ModuleBaseOf(address)) {
    auto& fixed = Fixed();
    const std::lock_guard lock(fixed.mutex);
    if (const auto found = fixed.byBase.find(base); found != fixed.byBase.end()) return found->second;
  }
  return PathFromLoader(address);
}

void FixModulePath(const void* address) {
  const void* base = ModuleBaseOf(address);
  if (!base) return;
  std::string path = PathFromLoader(address);
  auto& fixed = Fixed();
  const std::lock_guard lock(fixed.mutex);
  fixed.byBase.insert_or_assign(base, std::move(path));
}

void ForgetModulePath(const void* address) {
  const void* base = ModuleBaseOf(address);
  if (!base) return;
  auto& fixed = Fixed();
  const std::lock_guard lock(fixed.mutex);
  fixed.byBase.erase(base);
}

}  // namespace ostrivel
