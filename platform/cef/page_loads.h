#pragma once
// The page loads in flight: each on a thread of its own, so that a slow or silent page only holds
// its own load; a browser's loads beyond a few wait for one of its own to end.
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "page_fetch.h"

namespace cefhost {

class PageLoads {
 public:
  // Runs with the result on the load's thread; it hands the result on and later calls Finished.
  using Done = std::function<void(int64_t load, FetchResult result)>;
  // False once stopped.
  bool Start(int browser, std::string url, Done done);
  // The load's result has been taken (any thread but its own): its thread is joined, and the
  // browser's next waiting load starts.
  void Finished(int64_t load);
  // The browser closed: its loads are cut and its waiting ones dropped.
  void Cancel(int browser);
  // At shutdown: every load cut and its thread joined; nothing starts any more.
  void StopAll();

 private:
  struct Load {
    int64_t id = 0;
    int browser = 0;
    std::string url;
    Done done;
    std::shared_ptr<PageLoad> fetch;  // while it runs
    std::thread thread;
  };
  // With the lock held: starts `load` when its browser has room.
  void StartLocked(std::unique_ptr<Load>& load);
  int RunningLocked(int browser) const;

  std::mutex mutex_;
  bool stopped_ = false;
  int64_t nextId_ = 1;
  std::list<std::unique_ptr<Load>> running_;
  std::list<std::unique_ptr<Load>> waiting_;
};

}  // namespace cefhost
