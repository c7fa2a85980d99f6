// The URL opener started detached: the caller neither waits for it nor keeps a child.
#include "url_opener.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

#include "settings.h"

extern char** environ;

namespace ostrivel {
namespace {

// The program as execve takes it: a name without a slash is searched in PATH.
std::string ResolveProgram(const std::string& program) {
  if (program.empty() || program.find('/') != std::string::npos) return program;
  const char* path = std::getenv("PATH");
  std::string dirs = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
  size_t start = 0;
  while (start <= dirs.size()) {
    auto end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    const std::string dir = end > start ? dirs.substr(start, end - start) : ".";
    const std::string candidate = dir + "/" + program;
    struct stat info {};
    if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
        ::access(candidate.c_str(), X_OK) == 0)
      return candidate;
    start = end + 1;
  }
  return std::string();
}

// Every descriptor from 3 up closes at exec. Only calls that are safe after fork.
void CloseOnExecFrom3() {
#ifdef SYS_close_range
  if (::syscall(SYS_close_range, 3u, UINT_MAX, 4u /* CLOSE_RANGE_CLOEXEC */) == 0) return;
#endif
  const long max = ::sysconf(_SC_OPEN_MAX);
  for (long fd = 3; fd < (max > 0 ? max : 1024); ++fd)
    ::fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
}

}  // namespace

bool OpenUrl(const std::string& url) {
  const std::string program = ResolveProgram(Settings::Get().urlOpener);
  if (program.empty()) return false;
  std::string arg0 = Settings::Get().urlOpener;
  std::string arg1 = url;
  char* argv[] = {arg0.data(), arg1.data(), nullptr};
  const int nullFd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  int report[2];
  if (nullFd < 0) return false;
  if (::pipe2(report, O_CLOEXEC) != 0) {
    ::close(nullFd);
    return false;
  }

  // Two forks: the middle child ends at once and is reaped here, the opener
  // becomes a child of init. Between fork and exec nothing allocates.
  const pid_t middle = ::fork();
  if (middle == 0) {
    const pid_t opener = ::fork();
    if (opener == 0) {
      ::dup2(nullFd, 0);
      ::dup2(nullFd, 1);
      ::dup2(nullFd, 2);
      CloseOnExecFrom3();
      ::execve(program.c_str(), argv, environ);
    }
    // Both a failed fork and a failed exec tell the caller through the pipe.
    if (opener <= 0) {
      const int error = errno;
      (void)!::write(report[1], &error, sizeof error);
    }
    ::_exit(opener > 0 ? 0 : 127);
  }
  ::close(report[1]);
  ::close(nullFd);
  bool started = middle > 0;
  if (middle > 0) {
    int status = 0;
    while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
    }
    int error = 0;
    ssize_t n;
    while ((n = ::read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
    }
    started = n == 0;  // end of file: the exec closed the pipe
  }
  ::close(report[0]);
  return started;
}

}  // namespace ostrivel
