#include "local_service_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <stdexcept>
#include <thread>

#include <nlohmann/json.hpp>

extern char** environ;

LocalServiceProcess::LocalServiceProcess(const std::filesystem::path& dir) : dir_(dir) {
  std::filesystem::create_directories(dir_);
  int pipeFds[2];
  if (pipe(pipeFds) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Closing the child's copy of the write end leaves the parent as the only writer, so the child
  // sees end of input once the parent closes its end or dies.
  posix_spawn_file_actions_adddup2(&actions, pipeFds[0], STDIN_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, (dir_ / "standin.log").c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::string program = OSTRIVEL_STANDIN_PATH, dirArg = dir_.string();
  std::string a1 = "--dir", a3 = "--exit-on-stdin-close";
  char* argv[] = {program.data(), a1.data(), dirArg.data(), a3.data(), nullptr};
  const int rc = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipeFds[0]);
  stdinFd_ = pipeFds[1];
  if (rc != 0) throw std::runtime_error("cannot start " + program);

  const auto ready = dir_ / "ready";
  // Only a service that hangs reaches this; a busy machine does not.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (!std::filesystem::exists(ready)) {
    int status = 0;
    // WNOHANG reaps a child that has already exited without blocking the poll.
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      throw std::runtime_error("the stand-in service stopped before it served");
    }
    if (std::chrono::steady_clock::now() > deadline)
      throw std::runtime_error("the stand-in service did not start in time");
    // Polling every 20 ms makes at most about 6000 checks before the 120-second deadline.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // parse throws on malformed JSON, and at() throws when a key is absent.
  const auto info = nlohmann::json::parse(std::ifstream(ready));
  host_ = info.at("host").get<std::string>();
  cosEndpoint_ = info.at("cosEndpoint").get<std::string>();
}

LocalServiceProcess::~LocalServiceProcess() {
  if (stdinFd_ >= 0) close(stdinFd_);
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
}
