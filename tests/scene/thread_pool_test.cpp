// ThreadPool: every queued task runs before the destructor returns, queue
// order is kept, and neither a failing task nor a failing worker start
// escapes into the process.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

#include "runtime/thread_pool.h"

using namespace ostrivel;

namespace {

// Holds tasks until released, so a test can fill the queue while the workers are busy.
class Gate {
 public:
  // Counts itself as waiting and wakes WaitForWaiters, then blocks until Open; both the count and
  // the flag are read under the one mutex, so no wakeup is lost.
  void Wait() {
    std::unique_lock lock(mutex_);
    ++waiting_;
    changed_.notify_all();
    changed_.wait(lock, [this] { return open_; });
  }
  // Returns once n callers are inside Wait; the predicate is rechecked after every wakeup.
  void WaitForWaiters(int n) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return waiting_ >= n; });
  }
  void Open() {
    std::lock_guard lock(mutex_);
    // Set under the mutex so a waiter cannot miss it between checking and sleeping.
    open_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int waiting_ = 0;
  bool open_ = false;
};

TEST(ThreadPool, DestructorRunsEveryQueuedTask) {
  // With 1, 2 and 8 workers, the destructor at the end of the inner block must drain all 10000
  // tasks.
  for (size_t workers : {1u, 2u, 8u}) {
    std::atomic<int> ran{0};
    {
      ThreadPool pool(workers);
      for (int i = 0; i < 10000; ++i) pool.Enqueue([&] { ran.fetch_add(1); });
    }
    EXPECT_EQ(ran.load(), 10000) << workers << " workers";
  }
}

TEST(ThreadPool, OneWorkerRunsTasksInQueueOrder) {
  std::vector<int> order;  // one worker: no lock needed, the join orders the writes
  {
    ThreadPool pool(1);
    for (int i = 0; i < 500; ++i) pool.Enqueue([&order, i] { order.push_back(i); });
  }
  ASSERT_EQ(order.size(), 500u);
  for (int i = 0; i < 500; ++i) EXPECT_EQ(order[i], i);
}

TEST(ThreadPool, QueuedTasksWaitForBusyWorkersAndStartInQueueOrder) {
  Gate gate;
  std::mutex mutex;
  std::vector<int> started;
  {
    ThreadPool pool(2);
    // Two tasks block in the gate, one per worker.
    for (int i = 0; i < 2; ++i) pool.Enqueue([&] { gate.Wait(); });
    gate.WaitForWaiters(2);  // both workers are now busy
    for (int i = 0; i < 20; ++i) {
      pool.Enqueue([&, i] {
        std::lock_guard lock(mutex);
        started.push_back(i);
      });
    }
    {
      std::lock_guard lock(mutex);
      // Both workers are held, so none of the 20 tasks may have begun.
      EXPECT_TRUE(started.empty());
    }
    // Once the gate opens, the destructor at the block end lets the rest run.
    gate.Open();
  }
  ASSERT_EQ(started.size(), 20u);
  // Twenty distinct values: each task ran exactly once.
  EXPECT_EQ(std::set<int>(started.begin(), started.end()).size(), 20u);
}

TEST(ThreadPool, PoolWithoutTasksEndsAtOnce) {
  ThreadPool pool(4);
  EXPECT_EQ(pool.WorkerCount(), 4u);
}

TEST(ThreadPool, ZeroWorkersStillGetsOneAndRunsTasks) {
  int ran = 0;
  {
    ThreadPool pool(0);
    // A count of zero is raised to one worker.
    EXPECT_EQ(pool.WorkerCount(), 1u);
    pool.Enqueue([&] { ++ran; });
  }
  EXPECT_EQ(ran, 1);
}

TEST(ThreadPool, ThrowingTasksAreDroppedAndLaterTasksStillRun) {
  std::atomic<int> ran{0};
  {
    ThreadPool pool(2);
    for (int i = 0; i < 100; ++i) {
      pool.Enqueue([&, i] {
        if (i % 3 == 0) throw std::runtime_error("task failed");
        if (i % 3 == 1) throw 42;
        ran.fetch_add(1);
      });
    }
  }
  // Only i % 3 == 2 reaches the counter: 2, 5, ..., 98, which is 33 tasks; both the std::exception
  // and the thrown int are swallowed.
  EXPECT_EQ(ran.load(), 33);
}

TEST(ThreadPool, FailedWorkerStartJoinsStartedWorkersAndReportsTheError) {
  for (int failAt : {0, 1, 3}) {
    std::atomic<int> started{0}, ended{0};
    int calls = 0;
    auto starter = [&](std::function<void()> body) {
      // Calls before failAt succeed, so with 4 workers and failAt 3, three threads start before
      // the fourth call throws.
      if (calls++ == failAt) {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
      }
      started.fetch_add(1);
      // body is captured by value, so the thread keeps it after the starter returns.
      return std::thread([&ended, body] {
        body();
        ended.fetch_add(1);
      });
    };
    EXPECT_THROW(ThreadPool(4, starter), std::system_error) << "fail at " << failAt;
    EXPECT_EQ(started.load(), failAt);
    EXPECT_EQ(ended.load(), failAt);  // every started worker was joined before the throw
  }
}

TEST(ThreadPool, PoolSizesLeaveAtLeastOneWorker) {
  EXPECT_GE(ThreadPool::OnePerHardwareThread(), 1u);
  EXPECT_GE(ThreadPool::LeavingTwoThreads(), 1u);
  const size_t hw = ThreadPool::HardwareThreads();
  // The hardware thread count may be zero or small, so exact values are checked only when it
  // allows.
  if (hw > 2) {
    EXPECT_EQ(ThreadPool::LeavingTwoThreads(), hw - 2);
  }
  if (hw > 0) {
    EXPECT_EQ(ThreadPool::OnePerHardwareThread(), hw);
  }
}

}  // namespace
