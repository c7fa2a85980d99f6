#pragma once
// A pool of worker threads owned by one exported call: the call creates it,
// queues its tasks and destroys it before returning. The destructor is the
// only point of synchronisation: when it returns, every queued task has run.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace ostrivel {

class ThreadPool {
 public:
  using Task = std::function<void()>;
  // Starts one worker thread running `body` (tests make this fail).
  using WorkerStarter = std::function<std::thread(std::function<void()> body)>;

  // Starts max(n, 1) workers. If one cannot be started, the ones already
  // running are stopped and joined and the error (std::system_error) is
  // thrown to the creator.
  explicit ThreadPool(size_t n);
  ThreadPool(size_t n, const WorkerStarter& start);
  // Runs every queued task, then joins the workers in start order. Never call
  // it from one of the pool's own tasks.
  ~ThreadPool();
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  // Queues a copy of `task` and wakes one idle worker; never runs it here.
  // An exception that escapes a task is dropped: tasks report their failures
  // through the caller's own state.
  void Enqueue(Task task);

  size_t WorkerCount() const { return workers.size(); }

  // The platform's hardware thread count (may be 0 when unknown).
  static size_t HardwareThreads();
  // One worker per hardware thread, at least one.
  static size_t OnePerHardwareThread();
  // Two hardware threads left to 3ds Max: hw - 2, or 1 when hw is at most 2
  // (hw: the platform's count, or the one given).
  static size_t LeavingTwoThreads();
  static size_t LeavingTwoThreads(size_t hw);

 private:
  void WorkerLoop();

  std::vector<std::thread> workers;
  std::deque<Task> tasks;
  std::mutex mutex;  // guards tasks and stop
  std::condition_variable wake;
  bool stop = false;
};

}  // namespace ostrivel
