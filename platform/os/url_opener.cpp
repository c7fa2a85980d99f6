#include "url_opener.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>

#include "settings.h"

extern char** environ;

namespace ostrivel {

bool OpenUrl(const std::string& url) {
  const std::string& opener = Settings::Get().urlOpener;
  std::string arg0 = opener;
  std::string arg1 = url;
  char* argv[] = {arg0.data(), arg1.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, opener.c_str(), nullptr, nullptr, argv, environ) != 0) return false;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return true;
}

}  // namespace ostrivel
