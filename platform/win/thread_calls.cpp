// Thread identity, the last error, and Sleep with its records.
#include <atomic>
#include <chrono>
#include <thread>

#include "window_state.h"
#include "winhost_control.h"

namespace {

// Each thread keeps its own last error, so a SetLastError on one thread never changes what
// GetLastError reports on another.
thread_local DWORD tlsLastError = 0;
thread_local DWORD tlsThreadId = 0;
std::atomic<DWORD> nextThreadId{0x1004};

std::atomic<int> sleepCount{0};
std::atomic<long long> sleptMilliseconds{0};
std::atomic<bool> skipSleeps{false};

}  // namespace

void winhost::ClearSleepRecords() {
  sleepCount = 0;
  sleptMilliseconds = 0;
}

WINHOST_API DWORD GetLastError(void) { return tlsLastError; }
WINHOST_API void SetLastError(DWORD error) { tlsLastError = error; }

WINHOST_API DWORD GetCurrentThreadId(void) {
  // Ids are handed out on a thread's first call and kept after that. The first thread gets 0x1004
  // and the next gets 0x1008. A tlsThreadId of 0 means none has been assigned yet.
  if (tlsThreadId == 0) tlsThreadId = nextThreadId.fetch_add(4);
  return tlsThreadId;
}

WINHOST_API void Sleep(DWORD milliseconds) {
  // The call is counted before the skip check, so skipped sleeps are still recorded with their
  // full length.
  ++sleepCount;
  sleptMilliseconds += milliseconds;
  if (skipSleeps) {
    std::this_thread::yield();
    return;
  }
  // INFINITE never returns: the thread sleeps a day at a time forever.
  if (milliseconds == INFINITE) {
    for (;;) std::this_thread::sleep_for(std::chrono::hours(24));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

WINHOST_C_API int WinHost_SleepCount(void) { return sleepCount; }
WINHOST_C_API long long WinHost_SleptMilliseconds(void) { return sleptMilliseconds; }
WINHOST_C_API void WinHost_SkipSleeps(int skip) { skipSleeps = skip != 0; }
