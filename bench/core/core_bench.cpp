// Cost per task of the thread pool against starting a thread per task, and
// the cost of registering returned blocks from several threads at once.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <thread>
#include <vector>

#include "runtime/returned_memory_registry.h"
#include "runtime/thread_pool.h"

using namespace ostrivel;

namespace {

constexpr int kTasks = 100000;

void PerTask(benchmark::State& state) {
  state.counters["per_task"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * kTasks,
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// 100,000 empty tasks on a pool of one worker per hardware thread, including
// the pool's start and the draining destructor.
void BM_ThreadPoolEmptyTasks(benchmark::State& state) {
  for (auto _ : state) {
    ThreadPool pool(ThreadPool::OnePerHardwareThread());
    for (int i = 0; i < kTasks; ++i) pool.Enqueue([] {});
  }
  PerTask(state);
}
BENCHMARK(BM_ThreadPoolEmptyTasks)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same 100,000 empty tasks, each on a thread of its own, started and joined.
void BM_ThreadPerTask(benchmark::State& state) {
  for (auto _ : state) {
    for (int i = 0; i < kTasks; ++i) std::thread([] {}).join();
  }
  PerTask(state);
}
BENCHMARK(BM_ThreadPerTask)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// One registry, Add of one block per iteration from each of the threads.
ReturnedMemoryRegistry& SharedRegistry() {
  static ReturnedMemoryRegistry registry([](void*) {});
  return registry;
}

void BM_RegistryAdd(benchmark::State& state) {
  if (state.thread_index() == 0) SharedRegistry().ReleaseAll();
  int block = 0;
  for (auto _ : state) SharedRegistry().Add(&block);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RegistryAdd)->Threads(1)->Threads(8)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  std::printf("core_bench: the thread pool's cost per task beside a thread per task, and registering returned "
              "blocks from 1 and 8 threads at once; about 1 to 2 minutes, most of it starting 100,000 threads\n"
              "  Time: wall time per iteration (one iteration of a task benchmark is 100,000 tasks); CPU: the "
              "calling thread's CPU time; per_task: wall time per task, lower is better;\n"
              "  items_per_second: registrations per second, over all threads, higher is better\n\n");
  std::fflush(stdout);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
