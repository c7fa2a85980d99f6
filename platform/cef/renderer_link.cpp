// Starting a renderer and moving records over its pipes.
#include "renderer_link.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace cefhost {
namespace {

void CloseFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

}  // namespace

std::shared_ptr<RendererLink> RendererLink::Spawn(const std::vector<std::string>& argv, OnMessage onMessage,
                                                  OnGone onGone) {
  if (argv.empty()) return nullptr;
  int down[2], up[2];
  if (pipe2(down, O_CLOEXEC) != 0) return nullptr;
  if (pipe2(up, O_CLOEXEC) != 0) {
    close(down[0]);
    close(down[1]);
    return nullptr;
  }
  // Sources above the target numbers, so that placing one never overwrites the other.
  int childIn = fcntl(down[0], F_DUPFD_CLOEXEC, 10);
  int childOut = fcntl(up[1], F_DUPFD_CLOEXEC, 10);
  close(down[0]);
  close(up[1]);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, childIn, 3);
  posix_spawn_file_actions_adddup2(&actions, childOut, 4);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(childIn);
  close(childOut);
  if (rc != 0) {
    close(down[1]);
    close(up[0]);
    return nullptr;
  }
  std::shared_ptr<RendererLink> link(new RendererLink());
  link->pid_ = pid;
  link->toChild_ = down[1];
  link->fromChild_ = up[0];
  link->onMessage_ = std::move(onMessage);
  link->onGone_ = std::move(onGone);
  link->reader_ = std::thread([l = link.get()] { l->Read(); });
  link->writer_ = std::thread([l = link.get()] { l->Write(); });
  return link;
}

RendererLink::~RendererLink() {
  Close();
  Kill();
  Join();
  CloseFd(toChild_);
  CloseFd(fromChild_);
}

bool RendererLink::Send(const Wire& wire) {
  std::string bytes = Encode(wire);
  {
    std::lock_guard lock(mutex_);
    if (closing_ || gone_) return false;
    queue_.push_back(std::move(bytes));
  }
  wake_.notify_one();
  return true;
}

void RendererLink::Close() {
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
  }
  wake_.notify_one();
}

void RendererLink::Kill() {
  std::lock_guard lock(mutex_);
  if (!reaped_ && pid_ > 0) kill(pid_, SIGKILL);
}

void RendererLink::Join() {
  // The last reference can go on one of the link's own threads; that one cannot wait for itself.
  const auto self = std::this_thread::get_id();
  if (reader_.joinable()) {
    if (reader_.get_id() == self) reader_.detach();
    else reader_.join();
  }
  if (writer_.joinable()) {
    if (writer_.get_id() == self) writer_.detach();
    else writer_.join();
  }
}

void RendererLink::DropCallbacks() {
  onMessage_ = nullptr;
  onGone_ = nullptr;
}

bool RendererLink::Gone() const {
  std::lock_guard lock(mutex_);
  return gone_;
}

int RendererLink::WaitStatus() const {
  std::lock_guard lock(mutex_);
  return waitStatus_;
}

void RendererLink::Write() {
  // A renderer that died must not take this process down with SIGPIPE.
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return !queue_.empty() || closing_ || gone_; });
    if (queue_.empty() || gone_) break;
    std::string bytes = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    const bool written = WriteAll(toChild_, bytes);
    lock.lock();
    if (!written) break;
  }
  queue_.clear();
  lock.unlock();
  // The end of stream tells the renderer to exit.
  close(toChild_);
  lock.lock();
  toChild_ = -1;
}

void RendererLink::Read() {
  WireReader reader;
  std::vector<Wire> records;
  while (reader.ReadFrom(fromChild_, records)) {
    for (auto& w : records) onMessage_(std::move(w));
    records.clear();
  }
  // A malformed record ends the link just as an exit does.
  {
    std::lock_guard lock(mutex_);
    if (!reaped_) {
      kill(pid_, SIGKILL);
      int status = 0;
      while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
      }
      reaped_ = true;
      waitStatus_ = status;
    }
    gone_ = true;
  }
  wake_.notify_one();
  onGone_();
}

}  // namespace cefhost
