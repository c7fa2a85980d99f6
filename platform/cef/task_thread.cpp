// Task threads.
#include "task_thread.h"

namespace cefhost {

void TaskThread::Start() {
  std::lock_guard lock(mutex_);
  if (running_) return;
  running_ = true;
  thread_ = std::thread([this] { Run(); });
  id_ = thread_.get_id();
}

bool TaskThread::Post(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    if (!running_) return false;
    tasks_.push_back(std::move(task));
  }
  wake_.notify_one();
  return true;
}

void TaskThread::Stop() {
  std::thread thread;
  {
    std::lock_guard lock(mutex_);
    if (!running_) return;
    running_ = false;
    thread = std::move(thread_);
  }
  wake_.notify_one();
  if (thread.joinable()) thread.join();
  std::lock_guard lock(mutex_);
  id_ = std::thread::id();
}

bool TaskThread::IsCurrent() const {
  std::lock_guard lock(mutex_);
  return id_ != std::thread::id() && id_ == std::this_thread::get_id();
}

void TaskThread::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return !tasks_.empty() || !running_; });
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
