// The deadline's watch: one thread waiting for the time, the cut or the end of the work.
#include "deadline.h"

namespace ostrivel {

Deadline::Deadline(std::function<void()> stop, std::chrono::milliseconds budget)
    : stop_(std::move(stop)), thread_([this, budget] { Watch(budget); }) {}

Deadline::~Deadline() {
  {
    std::lock_guard lock(mutex_);
    done_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

void Deadline::Cut() {
  {
    std::lock_guard lock(mutex_);
    cut_ = true;
  }
  wake_.notify_one();
}

bool Deadline::Passed() const {
  std::lock_guard lock(mutex_);
  return passed_;
}

bool Deadline::WasCut() const {
  std::lock_guard lock(mutex_);
  return cut_;
}

void Deadline::Watch(std::chrono::milliseconds budget) {
  std::unique_lock lock(mutex_);
  if (wake_.wait_for(lock, budget, [&] { return done_ || cut_; }) && done_) return;
  passed_ = !cut_;
  while (!done_) {
    lock.unlock();
    stop_();
    lock.lock();
    wake_.wait_for(lock, std::chrono::milliseconds(100), [&] { return done_; });
  }
}

}  // namespace ostrivel
