/*
 * Runs queued tasks on a fixed set of worker threads that share one mutex-guarded deque and a stop
 * flag. Enqueue pushes a task and wakes one worker, and each worker pops tasks in FIFO order. The
 * destructor sets stop, wakes all workers and joins them; workers keep draining the queue before
 * they exit.
 */
#include "runtime/thread_pool.h"

#include <algorithm>

namespace ostrivel {

ThreadPool::ThreadPool(size_t n)
    : ThreadPool(n, [](std::function<void()> body) { return std::thread(std::move(body)); }) {}

ThreadPool::ThreadPool(size_t n, const WorkerStarter& start) {
  const size_t count = std::max<size_t>(n, 1);
  try {
    workers.reserve(count);
    // Because of the reserve, push_back never reallocates, so a thread that has started is always
    // stored and later joined; only start itself can throw here.
    for (size_t i = 0; i < count; ++i) workers.push_back(start([this] { WorkerLoop(); }));
  } catch (...) {
    {
      std::lock_guard lock(mutex);
      stop = true;
    }
    wake.notify_all();
    for (std::thread& worker : workers) worker.join();
    throw;
  }
}

ThreadPool::~ThreadPool() {
  {
    std::lock_guard lock(mutex);
    stop = true;
  }
  wake.notify_all();
  for (std::thread& worker : workers) worker.join();
}

void ThreadPool::Enqueue(Task task) {
  {
    std::lock_guard lock(mutex);
    tasks.push_back(std::move(task));
  }
  wake.notify_one();
}

void ThreadPool::WorkerLoop() {
  for (;;) {
    Task task;
    {
      std::unique_lock lock(mutex);
      wake.wait(lock, [this] { return stop || !tasks.empty(); });
      // A worker exits only when stop is set and the queue is empty, so tasks queued before
      // destruction still run.
      if (stop && tasks.empty()) return;
      task = std::move(tasks.front());
      tasks.pop_front();
    }
    try {
      task();
    } catch (...) {
      // Dropped: an exception leaving a worker would end the process.
    }
  }
}

size_t ThreadPool::HardwareThreads() { return std::thread::hardware_concurrency(); }

size_t ThreadPool::OnePerHardwareThread() { return std::max<size_t>(HardwareThreads(), 1); }

size_t ThreadPool::LeavingTwoThreads() { return LeavingTwoThreads(HardwareThreads()); }

size_t ThreadPool::LeavingTwoThreads(size_t hw) {
  // For example, hw 8 gives 6 workers, and hw 2, 1 or 0 (unknown) gives 1.
  return hw <= 2 ? 1 : hw - 2;
}

}  // namespace ostrivel
