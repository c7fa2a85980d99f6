// Secret files: a descriptor walk from the root that checks each folder as it was opened, checks on
// the open file, and a new file instead of appending to one that is not exactly the user's own.
#include "secret_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>
#include <vector>

#include "regular_file.h"

namespace ostrivel {
namespace {

constexpr mode_t kSecretMode = 0600;

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Fd& operator=(Fd&& other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }
  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }

 private:
  int fd_;
};

std::vector<std::string> Names(std::string_view relative) {
  std::vector<std::string> names;
  for (size_t start = 0; start <= relative.size();) {
    const size_t end = std::min(relative.find('/', start), relative.size());
    if (end > start) names.emplace_back(relative.substr(start, end - start));
    start = end + 1;
  }
  return names;
}

// A folder nobody but the user (or root) may change, as OpenSSH wants a user's key folder: judged on
// the open descriptor, so that what was checked is what is used.
bool IsTrustedFolder(int fd) {
  struct stat info {};
  return ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) && (info.st_uid == ::geteuid() || info.st_uid == 0) &&
         (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// `name` below `parent`, a link to a folder followed; made when missing and `make` is set.
Fd OpenFolder(int parent, const char* name, bool make) {
  constexpr int kFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
  int fd = ::openat(parent, name, kFlags);
  // Writable by the user alone whatever the umask lets through, or the folder just made would fail
  // the check below.
  if (fd < 0 && errno == ENOENT && make && (::mkdirat(parent, name, 0755) == 0 || errno == EEXIST))
    fd = ::openat(parent, name, kFlags);
  Fd folder(fd);
  if (folder && !IsTrustedFolder(folder.get())) return Fd();
  return folder;
}

// The folder that holds the last of `names`, every folder on the way trusted; missing folders below
// the root are made when `make` is set.
Fd OpenParent(const std::string& root, const std::vector<std::string>& names, bool make) {
  Fd folder = OpenFolder(AT_FDCWD, root.c_str(), false);
  for (size_t i = 0; folder && i + 1 < names.size(); ++i) folder = OpenFolder(folder.get(), names[i].c_str(), make);
  return folder;
}

bool IsOwnSecret(int fd) {
  struct stat info {};
  return ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
         (info.st_mode & 07777) == kSecretMode && info.st_nlink == 1;
}

// A new file of the user's own; none when something took the name meanwhile.
Fd Create(int folder, const char* name) {
  Fd file(::openat(folder, name, O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC,
                   kSecretMode));
  // The umask may have taken bits away; the mode is exactly the secret's.
  if (file && ::fchmod(file.get(), kSecretMode) != 0) return Fd();
  return file;
}

// `anew`: what the file held before is cut off first.
Fd OpenForWriting(int folder, const char* name, bool anew) {
  // O_NONBLOCK: a FIFO planted there must not hold the writer. No O_TRUNC: only a file known to be
  // the user's own secret is cut.
  Fd file(::openat(folder, name, O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (file && IsOwnSecret(file.get())) {
    if (anew && ::ftruncate(file.get(), 0) != 0) return Fd();
    return file;
  }
  if (!file && errno == ENOENT) return Create(folder, name);
  // A link, another's file, a wider mode, a second name, one we may not open: a new file in its
  // place, or none at all.
  file = Fd();
  if (::unlinkat(folder, name, 0) != 0 && errno != ENOENT) return Fd();
  return Create(folder, name);
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// A full disk or a size limit stops a write part of the way: what got in is cut off again, so that
// the file never ends in a piece of a record.
bool AppendWhole(int fd, std::string_view bytes) {
  struct stat before {};
  if (::fstat(fd, &before) != 0) return false;
  if (WriteAll(fd, bytes)) return true;
  [[maybe_unused]] const int cut = ::ftruncate(fd, before.st_size);
  return false;
}

bool WriteSecretFile(const std::string& root, std::string_view relative, std::string_view bytes, bool anew) {
  const auto names = Names(relative);
  if (names.empty()) return false;
  const Fd folder = OpenParent(root, names, true);
  if (!folder) return false;
  const Fd file = OpenForWriting(folder.get(), names.back().c_str(), anew);
  return file && AppendWhole(file.get(), bytes);
}

}  // namespace

bool StartSecretFile(const std::string& root, std::string_view relative, std::string_view bytes) {
  return WriteSecretFile(root, relative, bytes, true);
}

bool AppendToSecretFile(const std::string& root, std::string_view relative, std::string_view bytes) {
  return WriteSecretFile(root, relative, bytes, false);
}

void RemoveSecretFile(const std::string& root, std::string_view relative) {
  const auto names = Names(relative);
  if (names.empty()) return;
  if (const Fd folder = OpenParent(root, names, false)) ::unlinkat(folder.get(), names.back().c_str(), 0);
}

std::optional<std::string> ReadSecretFile(const std::string& root, std::string_view relative, size_t maxBytes) {
  const auto names = Names(relative);
  if (names.empty()) return std::nullopt;
  const Fd folder = OpenParent(root, names, false);
  if (!folder) return std::nullopt;
  // O_NONBLOCK: a FIFO planted there must not hold the reader.
  const Fd file(::openat(folder.get(), names.back().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  // Only a file the writer would have kept: one it could not replace is no secret of this user's.
  if (!file || !IsOwnSecret(file.get())) return std::nullopt;
  return ReadRegularFile(file.get(), maxBytes);
}

}  // namespace ostrivel
