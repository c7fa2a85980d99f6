#pragma once
// A thread that runs posted tasks in order: the stand-in's UI and IO threads.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace cefhost {

class TaskThread {
 public:
  void Start();
  // False when the thread is not running; the task is then dropped.
  bool Post(std::function<void()> task);
  // Runs what is queued, then ends the thread. Not from the thread itself.
  void Stop();
  bool IsCurrent() const;

 private:
  void Run();
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> tasks_;
  bool running_ = false;
  std::thread::id id_;
  std::thread thread_;
};

}  // namespace cefhost
