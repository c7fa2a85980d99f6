#pragma once
// One renderer child process and the pipes to it, each served by a thread of its own.
#include <sys/types.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "wire.h"

namespace cefhost {

class RendererLink {
 public:
  using OnMessage = std::function<void(Wire)>;
  using OnGone = std::function<void()>;
  // Starts `argv[0]` with the pipes on descriptors 3 (from us) and 4 (to us), its standard error
  // on a pipe that we copy to ours, and nothing else of ours; null when it cannot start.
  static std::shared_ptr<RendererLink> Spawn(const std::vector<std::string>& argv, OnMessage onMessage,
                                             OnGone onGone);
  ~RendererLink();

  // Queued for the writer thread; false once the renderer is gone or the link closed.
  bool Send(const Wire& wire);
  // No more sends: what is queued is dropped, the renderer reads the end of its stream and exits;
  // one that does not (a page that keeps it busy) is ended after a short grace.
  void Close();
  // Ends the child at once when it still runs.
  void Kill();
  void Join();
  // After Join: the callbacks (and what they hold) are let go.
  void DropCallbacks();
  pid_t pid() const { return pid_; }
  bool Gone() const;
  // Once gone: how the child ended, as waitpid tells it.
  int WaitStatus() const;

 private:
  RendererLink() = default;
  void Read();
  void Write();

  pid_t pid_ = -1;
  int toChild_ = -1;
  int fromChild_ = -1;
  int errFromChild_ = -1;
  OnMessage onMessage_;
  OnGone onGone_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::string> queue_;
  bool closing_ = false;
  bool gone_ = false;
  bool reaped_ = false;
  int waitStatus_ = 0;
  std::thread reader_, writer_;
};

}  // namespace cefhost
