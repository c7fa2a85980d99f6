#pragma once
// A thread that runs posted tasks in order: the stand-in's UI and IO threads.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace cefhost {

class TaskThread {
 public:
  // `pumpsWindows`: the thread also runs a Win32 message loop (as the framework's UI thread does),
  // so windows it creates answer messages sent from other threads.
  void Start(bool pumpsWindows = false);
  // False when the thread is not running; the task is then dropped.
  bool Post(std::function<void()> task);
  // Runs what is queued, then ends the thread. Not from the thread itself.
  void Stop();
  bool IsCurrent() const;

 private:
  void Run();
  void RunPumping();
  void Wake();
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> tasks_;
  bool running_ = false;
  bool pumps_ = false;
  uint32_t windowThread_ = 0;  // the pumping thread's Win32 id, once its queue exists
  std::thread::id id_;
  std::thread thread_;
};

}  // namespace cefhost
