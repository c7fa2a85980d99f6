// Starting a renderer, moving records over its pipes, and ending it.
#include "renderer_link.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

extern char** environ;

namespace cefhost {
namespace {

// How long a renderer told to end may take before it is killed.
constexpr auto kCloseGrace = std::chrono::milliseconds(200);
// How much of a renderer's standard error reaches ours.
constexpr size_t kMaxErrorBytes = 64 * 1024;

void CloseFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// A pipe whose ends carry O_CLOEXEC, moved above the descriptors a child gets, so that placing
// one there never overwrites another.
bool HighPipe(int fds[2]) {
  int raw[2];
  if (pipe2(raw, O_CLOEXEC) != 0) return false;
  for (int i = 0; i < 2; ++i) {
    fds[i] = fcntl(raw[i], F_DUPFD_CLOEXEC, 10);
    close(raw[i]);
  }
  if (fds[0] >= 0 && fds[1] >= 0) return true;
  CloseFd(fds[0]);
  CloseFd(fds[1]);
  return false;
}

}  // namespace

std::shared_ptr<RendererLink> RendererLink::Spawn(const std::vector<std::string>& argv, OnMessage onMessage,
                                                  OnGone onGone) {
  if (argv.empty()) return nullptr;
  int down[2] = {-1, -1}, up[2] = {-1, -1}, err[2] = {-1, -1};
  if (!HighPipe(down) || !HighPipe(up) || !HighPipe(err)) {
    for (int* p : {down, up, err}) CloseFd(p[0]), CloseFd(p[1]);
    return nullptr;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Nothing of ours but its pipes: no input, output to nowhere, standard error to a pipe we drain,
  // and every other descriptor closed, whether or not it was marked close-on-exec.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  posix_spawn_file_actions_adddup2(&actions, down[0], 3);
  posix_spawn_file_actions_adddup2(&actions, up[1], 4);
  posix_spawn_file_actions_addclosefrom_np(&actions, 5);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  CloseFd(down[0]);
  CloseFd(up[1]);
  CloseFd(err[1]);
  if (rc != 0) {
    CloseFd(down[1]);
    CloseFd(up[0]);
    CloseFd(err[0]);
    return nullptr;
  }
  // Writes never block for long: a full pipe is waited on in steps, so that a close still ends it.
  fcntl(down[1], F_SETFL, fcntl(down[1], F_GETFL) | O_NONBLOCK);
  std::shared_ptr<RendererLink> link(new RendererLink());
  link->pid_ = pid;
  link->toChild_ = down[1];
  link->fromChild_ = up[0];
  link->errFromChild_ = err[0];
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
  CloseFd(errFromChild_);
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
    if (closing_ || gone_) break;
    std::string bytes = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    std::string_view left = bytes;
    bool failed = false;
    while (!left.empty() && !failed) {
      const ssize_t n = write(toChild_, left.data(), left.size());
      if (n > 0) {
        left.remove_prefix(static_cast<size_t>(n));
      } else if (n < 0 && errno == EAGAIN) {
        pollfd p{toChild_, POLLOUT, 0};
        poll(&p, 1, 50);
        std::lock_guard check(mutex_);
        failed = closing_ || gone_;
      } else if (!(n < 0 && errno == EINTR)) {
        failed = true;
      }
    }
    lock.lock();
    if (failed) break;
  }
  queue_.clear();
  lock.unlock();
  // The end of stream tells the renderer to exit; one still busy after the grace is killed.
  close(toChild_);
  lock.lock();
  toChild_ = -1;
  if (!wake_.wait_for(lock, kCloseGrace, [this] { return gone_; }) && !reaped_ && pid_ > 0) kill(pid_, SIGKILL);
}

void RendererLink::Read() {
  WireReader reader(kMaxRecordToBrowser);
  std::vector<Wire> records;
  size_t errorBytes = 0;
  // What the renderer writes to its standard error goes to ours, up to a bound.
  const auto copyErrors = [&] {
    char chunk[4096];
    const ssize_t n = read(errFromChild_, chunk, sizeof chunk);
    if (n > 0 && errorBytes < kMaxErrorBytes) {
      const size_t take = std::min(static_cast<size_t>(n), kMaxErrorBytes - errorBytes);
      errorBytes += take;
      [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, chunk, take);
    }
    return n > 0 || (n < 0 && errno == EINTR);
  };
  bool errorsOpen = true;
  for (;;) {
    pollfd p[2] = {{fromChild_, POLLIN, 0}, {errorsOpen ? errFromChild_ : -1, POLLIN, 0}};
    if (poll(p, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (p[1].revents) errorsOpen = copyErrors();
    if (!p[0].revents) continue;
    // What came before a bad record still counts.
    const bool more = reader.ReadFrom(fromChild_, records);
    for (auto& w : records) onMessage_(std::move(w));
    records.clear();
    if (!more) break;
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
  while (errorsOpen) errorsOpen = copyErrors();
  onGone_();
}

}  // namespace cefhost
