#pragma once
// A time limit on work that blocks in calls of its own (a request on a connection): when the time
// is up, or when cut short, `stop` is called, again every 100 ms until the work is done, since a
// stop that comes before the work holds its connection changes nothing.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace ostrivel {

class Deadline {
 public:
  Deadline(std::function<void()> stop, std::chrono::milliseconds budget);
  // The work is done: no stop after this.
  ~Deadline();
  Deadline(const Deadline&) = delete;
  Deadline& operator=(const Deadline&) = delete;

  // Stops the work now, before its time is up.
  void Cut();
  // The time ran out (a cut does not count).
  bool Passed() const;
  bool WasCut() const;

 private:
  void Watch(std::chrono::milliseconds budget);

  const std::function<void()> stop_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  bool done_ = false;
  bool cut_ = false;
  bool passed_ = false;
  std::thread thread_;
};

}  // namespace ostrivel
