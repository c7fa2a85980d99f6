#pragma once
// The local service stand-in run as a child process for the demo.
#include <sys/types.h>

#include <filesystem>
#include <string>

class LocalServiceProcess {
 public:
  // Starts the stand-in with its files in `dir` and waits until it serves.
  explicit LocalServiceProcess(const std::filesystem::path& dir);
  ~LocalServiceProcess();
  LocalServiceProcess(const LocalServiceProcess&) = delete;
  LocalServiceProcess& operator=(const LocalServiceProcess&) = delete;

  const std::string& host() const { return host_; }
  const std::string& cosEndpoint() const { return cosEndpoint_; }
  std::string caPem() const { return (dir_ / "ca.pem").string(); }

 private:
  std::filesystem::path dir_;
  pid_t pid_ = -1;
  int stdinFd_ = -1;
  std::string host_;
  std::string cosEndpoint_;
};
