// Task threads.
#include "task_thread.h"

#include "winapi.h"

namespace cefhost {

void TaskThread::Start(bool pumpsWindows) {
  std::lock_guard lock(mutex_);
  // A second Start while the thread is running does nothing.
  if (running_) return;
  running_ = true;
  pumps_ = pumpsWindows;
  thread_ = std::thread([this] { Run(); });
  // id_ is set while the lock is held, so a first task that calls IsCurrent blocks on the lock
  // until id_ is set.
  id_ = thread_.get_id();
}

bool TaskThread::Post(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    if (!running_) return false;
    tasks_.push_back(std::move(task));
  }
  Wake();
  return true;
}

// The plain loop waits on the condition variable, but the pumping loop waits in
// MsgWaitForMultipleObjects. It needs a posted WM_NULL, which is possible only once windowThread_
// is set.
void TaskThread::Wake() {
  wake_.notify_one();
  uint32_t thread;
  {
    std::lock_guard lock(mutex_);
    thread = windowThread_;
  }
  if (thread) PostThreadMessageW(thread, WM_NULL, 0, 0);
}

void TaskThread::Stop() {
  std::thread thread;
  {
    std::lock_guard lock(mutex_);
    if (!running_) return;
    running_ = false;
    // The thread is joined without the lock, because Run needs the lock to drain the queue and
    // return.
    thread = std::move(thread_);
  }
  Wake();
  if (thread.joinable()) thread.join();
  std::lock_guard lock(mutex_);
  id_ = std::thread::id();
}

bool TaskThread::IsCurrent() const {
  std::lock_guard lock(mutex_);
  return id_ != std::thread::id() && id_ == std::this_thread::get_id();
}

void TaskThread::Run() {
  if (pumps_) return RunPumping();
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return !tasks_.empty() || !running_; });
    // Run returns only when the queue is empty after stopping, so tasks posted before Stop still
    // run.
    if (tasks_.empty()) return;
    auto task = std::move(tasks_.front());
    tasks_.pop_front();
    lock.unlock();
    task();
    task = nullptr;  // released on this thread, before the lock is taken again
    lock.lock();
  }
}

}  // namespace cefhost

namespace cefhost {

// Tasks and window messages in turn; a posted WM_NULL wakes the wait when a task arrives.
void TaskThread::RunPumping() {
  MSG msg;
  PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);  // makes this thread's queue
  {
    std::lock_guard lock(mutex_);
    windowThread_ = GetCurrentThreadId();
  }
  for (;;) {
    std::function<void()> task;
    {
      std::lock_guard lock(mutex_);
      if (!tasks_.empty()) {
        task = std::move(tasks_.front());
        tasks_.pop_front();
      } else if (!running_) {
        windowThread_ = 0;
        return;
      }
    }
    if (task) {
      task();
      task = nullptr;
    }
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    {
      std::lock_guard lock(mutex_);
      // A task posted during dispatch may have had its WM_NULL eaten by the PeekMessageW loop, so
      // the queue is checked again before waiting.
      if (!tasks_.empty() || !running_) continue;
    }
    MsgWaitForMultipleObjects(0, nullptr, FALSE, INFINITE, QS_ALLINPUT);
  }
}

}  // namespace cefhost
