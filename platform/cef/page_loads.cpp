// Page loads, each on its own thread; a browser has at most a few at once, as browsers keep a few
// connections per host.
#include "page_loads.h"

#include <algorithm>

namespace cefhost {
namespace {
// Loads past six for one browser wait, and start in arrival order as earlier ones finish.
constexpr int kLoadsPerBrowser = 6;
}

int PageLoads::RunningLocked(int browser) const {
  return static_cast<int>(
      std::count_if(running_.begin(), running_.end(), [browser](const auto& l) { return l->browser == browser; }));
}

void PageLoads::StartLocked(std::unique_ptr<Load>& load) {
  Load* l = load.get();
  l->fetch = std::make_shared<PageLoad>(l->url);
  // The thread keeps a raw `Load*`, which stays valid because `running_` owns the Load until
  // Finished() or StopAll() joins the thread. The PageLoad is shared into the lambda.
  l->thread = std::thread([l, fetch = l->fetch] { l->done(l->id, fetch->Fetch(GlobalCookies())); });
  running_.push_back(std::move(load));
}

bool PageLoads::Start(int browser, std::string url, Done done) {
  std::lock_guard lock(mutex_);
  // After StopAll(), no new loads are accepted.
  if (stopped_) return false;
  auto load = std::make_unique<Load>();
  load->id = nextId_++;
  load->browser = browser;
  load->url = std::move(url);
  load->done = std::move(done);
  if (RunningLocked(browser) < kLoadsPerBrowser) StartLocked(load);
  else waiting_.push_back(std::move(load));
  return true;
}

void PageLoads::Finished(int64_t id) {
  std::unique_ptr<Load> ended;
  {
    std::lock_guard lock(mutex_);
    const auto it = std::find_if(running_.begin(), running_.end(), [id](const auto& l) { return l->id == id; });
    if (it == running_.end()) return;
    ended = std::move(*it);
    running_.erase(it);
    // Starts the earliest waiting load of the same browser, so the browser's slot is reused at
    // once.
    const auto next =
        std::find_if(waiting_.begin(), waiting_.end(), [&](const auto& l) { return l->browser == ended->browser; });
    if (next != waiting_.end() && !stopped_) {
      std::unique_ptr<Load> load = std::move(*next);
      waiting_.erase(next);
      StartLocked(load);
    }
  }
  // Its result is handed on: the thread is returning.
  if (ended->thread.joinable()) ended->thread.join();
}

void PageLoads::Cancel(int browser) {
  std::lock_guard lock(mutex_);
  // Waiting loads are dropped. Running ones are only cut and stay listed until their threads end.
  std::erase_if(waiting_, [browser](const auto& l) { return l->browser == browser; });
  for (const auto& l : running_)
    if (l->browser == browser) l->fetch->Cut();
}

void PageLoads::StopAll() {
  std::list<std::unique_ptr<Load>> running;
  {
    std::lock_guard lock(mutex_);
    stopped_ = true;
    waiting_.clear();
    running.swap(running_);
    for (const auto& l : running) l->fetch->Cut();
  }
  // Joined after the lock is released, so a thread whose completion enters Finished() can still
  // take the mutex. Finished() then finds no entry and returns.
  for (auto& l : running)
    if (l->thread.joinable()) l->thread.join();
}

}  // namespace cefhost
