// The incremental mesh upload end to end, in process, against the HTTPS
// service stand-in (object service handler, session cookie) and the object
// store (signed PUTs, served concurrently as the real store serves them), on
// a scene of model-like grids with texture coordinates, one distinct grid per
// node: a wavy grid, and a ridged grid with sharp creases and texture seams.
// Prints for each, with the default worker count and with one worker:
//   - the wall time of GetWMeshFromHandlesWithUpload, cold (every object
//     uploaded under a fresh stream id) and warm (same stream: nothing to
//     upload), and triangles per second of the cold call;
//   - the wall time of ExtractHandlesParallel alone;
//   - the parallel efficiency: (sum of the per-node ExtractHandleWMeshes times
//     on one thread / workers) / extraction wall time;
//   - the speed-up of extraction and of the whole call over one worker;
//   - the peak growth of the resident set during the cold call, beside the
//     bytes of the scene's raw triangle arrays (what extraction reads).
// Figures are medians of --runs runs.
// Usage: pipeline_bench [--nodes N] [--triangles T] [--runs R]
//                       [--shape wavy|ridged] [--store-workers W]
// (defaults 64, 20000, 3, both shapes, one store worker per hardware thread;
// T is rounded to a whole grid of quads)
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "bench_meshes.h"
#include "bpy_tree.h"
#include "library_path_stub.h"
#include "maxhost_control.h"
#include "mesh/max_mesh.h"
#include "mesh/wmesh.h"
#include "nodes/change_tracker.h"
#include "object_service_stand_in.h"
#include "object_store_stand_in.h"
#include "runtime/max_ostrivel_exports.h"
#include "runtime/returned_memory_registry.h"
#include "service_stand_in.h"
#include "test_ca.h"
#include "text.h"
#include "upload/upload_pipeline.h"
#include "upload/wmesh_table.h"

using namespace ostrivel;

namespace {

using namespace testsupport;
using Clock = std::chrono::steady_clock;

struct Options {
  int nodes = 64;
  int triangles = 20000;
  int runs = 3;
  int storeWorkers = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  std::vector<benchmesh::Shape> shapes = {benchmesh::Shape::kWavy, benchmesh::Shape::kRidged};
};

void Usage() {
  std::fprintf(stderr,
               "usage: pipeline_bench [--nodes N] [--triangles T] [--runs R] "
               "[--shape wavy|ridged] [--store-workers W]\n");
  std::exit(2);
}

Options Parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--shape")) {
      benchmesh::Shape shape;
      if (i + 1 >= argc || !benchmesh::ParseShape(argv[++i], shape)) Usage();
      o.shapes = {shape};
      continue;
    }
    int* target = nullptr;
    if (!std::strcmp(argv[i], "--nodes")) target = &o.nodes;
    else if (!std::strcmp(argv[i], "--triangles")) target = &o.triangles;
    else if (!std::strcmp(argv[i], "--runs")) target = &o.runs;
    else if (!std::strcmp(argv[i], "--store-workers")) target = &o.storeWorkers;
    if (!target || i + 1 >= argc) Usage();
    char* end = nullptr;
    const long value = std::strtol(argv[++i], &end, 10);
    if (*end || value < 1 || value > 100000000) Usage();
    *target = static_cast<int>(value);
  }
  if (o.triangles < 2) Usage();
  return o;
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

double Time(const std::function<void()>& body) {
  const auto start = Clock::now();
  body();
  return Seconds(Clock::now() - start);
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

std::string LoadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

void ReleaseRecords() {
  WMeshManager().ReleaseAll();
  TriObjectRegistry().ReleaseAll();
  StringRegistry().ReleaseAll();
  ResultArrayRegistry().ReleaseAll();
  RowArrayRegistry().ReleaseAll();
}

class World {
 public:
  explicit World(int storeWorkers)
      : dir_(NewTempDir("pipeline-bench")),
        service_(&ca_),
        store_(&ca_, storeWorkers),
        objects_(store_),
        tree_(std::vector<std::string>{}, "pipeline") {
    // Read once, at the first request: set before anything is sent.
    for (const char* host : {"OSTRIVEL_HOST_PRODUCTION", "OSTRIVEL_HOST_BETA", "OSTRIVEL_HOST_TEST"})
      setenv(host, service_.host().c_str(), 1);
    setenv("OSTRIVEL_CA_BUNDLE", ca_.WritePem((dir_ / "ca.pem").string()).c_str(), 1);
    setenv("OSTRIVEL_COOKIE_DOMAIN", ".ostrivel.example", 1);
    setenv("OSTRIVEL_COS_ENDPOINT", store_.Endpoint().c_str(), 1);
    setenv("OSTRIVEL_COS_DEBUG_FILE", (dir_ / "cos-debug.txt").c_str(), 1);
    setenv("OSTRIVEL_CONNECT_TIMEOUT", "20", 1);
    setenv("OSTRIVEL_READ_TIMEOUT", "60", 1);
    tree_.WriteCookieFile(CookieRecord("sid", "bench-session", ".ostrivel.example"));
    g_libraryPath = ostrivel::WideFromUtf8((tree_.bin() / "max_ostrivel_2023.so").string());
    Forget();
  }
  ~World() { fs::remove_all(dir_.parent_path()); }

  // The stand-ins keep every body and object: drop them between runs.
  void Forget() {
    service_.Reset();
    objects_.Reset();
    store_.Reset();
    objects_.AttachTo(service_);
  }
  size_t StoredPuts() const {
    size_t n = 0;
    for (const auto& p : store_.Puts()) n += p.code.empty();
    return n;
  }

 private:
  fs::path dir_;
  TestCa ca_;
  ServiceStandIn service_;
  ObjectStoreStandIn store_;
  ObjectServiceStandIn objects_;
  BpyTree tree_;
};

// Rows whose slot 6 is a hash (the object is held), over every table.
size_t HeldRows(WMeshTable* top, int count) {
  size_t held = 0;
  for (int i = 0; top && i < count; ++i) {
    const int rows = std::atoi(top[i][0][1]);
    for (int k = 1; k <= rows; ++k) held += std::strcmp(top[i][k][6], kNotHeldHash) != 0;
  }
  return held;
}

double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// A field of /proc/self/status in bytes ("VmRSS", "VmHWM"); -1 if unread.
double StatusBytes(const std::string& field) {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(field + ":", 0) == 0) return 1024.0 * std::atof(line.c_str() + field.size() + 1);
  }
  return -1;
}

// The peak growth of the resident set while `body` runs: free memory goes
// back to the system first, then the kernel's peak is reset to the current
// size. Negative when the kernel does not offer the reset.
double PeakGrowthBytes(const std::function<void()>& body) {
  malloc_trim(0);
  const double before = StatusBytes("VmRSS");
  std::ofstream reset("/proc/self/clear_refs");
  reset << "5" << std::flush;
  const bool resettable = reset.good();
  body();
  return resettable ? StatusBytes("VmHWM") - before : -1;
}

// One pass over the nodes on this thread: the sum of the per-node
// ExtractHandleWMeshes times, and of the scene reads alone (a MaxMesh, read
// under the extraction lock), which no worker count shortens.
struct SerialPass {
  double encode = 0;
  double sceneRead = 0;
  uint64_t triangles = 0;
  uint64_t rawBytes = 0;  // the six arrays of every node's mesh
};

SerialPass RunSerial(const std::vector<int>& handles) {
  SerialPass pass;
  for (int handle : handles) {
    const ULONG h = static_cast<ULONG>(handle);
    std::vector<WMesh*> list;
    pass.encode += Time([&] { ExtractHandleWMeshes(h, "bench-serial", list); });
    for (const WMesh* record : list) pass.triangles += record->triangleCount;
    pass.sceneRead += Time([&] {
      const MaxMesh mesh(GetCOREInterface()->GetINodeByHandle(h));
      pass.rawBytes += 4 * (mesh.vertexFloatCount + mesh.normalFloatCount + mesh.uvFloatCount +
                            3 * mesh.indexCount);
    });
  }
  ReleaseRecords();
  return pass;
}

// One run of one worker count.
struct Sample {
  double extraction = 0;     // ExtractHandlesParallel, wall
  double extractionCpu = 0;  // the same, CPU time of the process
  double cold = 0;           // whole call, every object uploaded (fresh stream id)
  double warm = 0;           // whole call again, nothing to upload
  double peakGrowth = 0;     // resident set, during the cold call
};

int streamSerial = 0;

Sample RunPipeline(World& world, const std::vector<int>& handles, unsigned processors) {
  SetProcessorCountForTesting(processors);
  const int count = static_cast<int>(handles.size());
  const std::string stream = "bench-stream-" + std::to_string(++streamSerial);
  Sample s;
  HandleWMeshes handleWMeshes;
  const double cpu = ProcessCpuSeconds();
  s.extraction = Time([&] { ExtractHandlesParallel(handleWMeshes, handles.data(), count, stream); });
  s.extractionCpu = ProcessCpuSeconds() - cpu;
  ReleaseRecords();

  world.Forget();
  WMeshTable* top = nullptr;
  auto call = [&] { top = GetWMeshFromHandlesWithUpload(handles.data(), count, 0, stream.c_str()); };
  s.peakGrowth = PeakGrowthBytes([&] { s.cold = Time(call); });
  const size_t heldCold = HeldRows(top, count), putsCold = world.StoredPuts();
  ReleaseRecords();
  s.warm = Time(call);
  const size_t heldWarm = HeldRows(top, count), putsWarm = world.StoredPuts() - putsCold;
  ReleaseRecords();
  SetProcessorCountForTesting(0);
  if (heldCold != handles.size() || putsCold != handles.size() || heldWarm != handles.size() ||
      putsWarm != 0) {
    std::fprintf(stderr,
                 "unexpected outcome: cold %zu held / %zu stored, warm %zu held / %zu stored "
                 "(of %zu)\n",
                 heldCold, putsCold, heldWarm, putsWarm, handles.size());
    std::exit(1);
  }
  return s;
}

// Medians over the runs of each figure, and of each ratio taken within a run
// (so a change of machine load between runs moves both sides of a ratio).
struct Series {
  std::vector<double> values;
  void Add(double v) { values.push_back(v); }
  double Median() const { return ::Median(values); }
};

void RunShape(World& world, const Options& o, benchmesh::Shape shape) {
  MaxHost_Reset();
  ChangeTracker::Instance();
  std::vector<int> handles;
  for (int i = 0; i < o.nodes; ++i) {
    const std::string name = std::string(benchmesh::ShapeName(shape)) + std::to_string(i);
    handles.push_back(static_cast<int>(benchmesh::AddGridNode(shape, o.triangles, i, name)));
  }
  const size_t workers = PipelineThreadCount();
  const std::string loadBefore = LoadAverage();

  // The first pass touches every page for the first time: not counted.
  const SerialPass first = RunSerial(handles);
  const uint64_t triangles = first.triangles;
  Series serial, sceneRead, efficiency, efficiencyOne, speedUp, coldSpeedUp, warmSpeedUp;
  Series extraction[2], cpu[2], cold[2], warm[2], peak[2];
  for (int r = 0; r < o.runs; ++r) {
    const SerialPass pass = RunSerial(handles);
    serial.Add(pass.encode);
    sceneRead.Add(pass.sceneRead);
    const Sample many = RunPipeline(world, handles, 0);
    const Sample one = RunPipeline(world, handles, 3);  // one worker
    int k = 0;
    for (const Sample* s : {&many, &one}) {
      extraction[k].Add(s->extraction);
      cpu[k].Add(s->extractionCpu / pass.encode);
      cold[k].Add(s->cold);
      warm[k].Add(s->warm);
      peak[k].Add(s->peakGrowth);
      ++k;
    }
    efficiency.Add(pass.encode / static_cast<double>(workers) / many.extraction);
    efficiencyOne.Add(pass.encode / one.extraction);
    speedUp.Add(one.extraction / many.extraction);
    coldSpeedUp.Add(one.cold / many.cold);
    warmSpeedUp.Add(one.warm / many.warm);
  }

  std::printf("GetWMeshFromHandlesWithUpload, %s grids: %d nodes, %llu triangles (%llu per node), "
              "%u hardware threads, %d store workers, medians of %d runs\n",
              benchmesh::ShapeName(shape), o.nodes, static_cast<unsigned long long>(triangles),
              static_cast<unsigned long long>(triangles / handles.size()),
              std::thread::hardware_concurrency(), o.storeWorkers, o.runs);
  std::printf("load average before: %s, after: %s\n", loadBefore.c_str(), LoadAverage().c_str());
  const auto [fastest, slowest] = std::minmax_element(serial.values.begin(), serial.values.end());
  std::printf("per-node ExtractHandleWMeshes one after another: sum %.3f s (runs %.3f to %.3f), "
              "of which scene reads under the extraction lock %.3f s (%.1f%%)\n",
              serial.Median(), *fastest, *slowest, sceneRead.Median(),
              100 * sceneRead.Median() / serial.Median());

  std::printf("\nworkers: threads of the extraction pool and of each upload batch, max(1, hardware threads - 2), "
              "which leaves two hardware threads to 3ds Max (8 give 6); and 1 for comparison\n"
              "extraction s: ExtractHandlesParallel alone; cold call s: the whole export, every object uploaded "
              "(a fresh stream id); warm call s: the whole export again, everything held, nothing uploaded\n"
              "CPU/serial: CPU time of the process during the extraction / the one-thread sum; triangles/s: of "
              "the cold call; efficiency: (one-thread sum / workers) / extraction wall time, 1 at best\n"
              "peak growth MB: the resident set's peak growth during the cold call, the in-process stand-ins' "
              "copies of the uploaded objects included\n");
  std::printf("%-8s %13s %11s %12s %12s %14s %11s %15s\n", "workers", "extraction s",
              "CPU/serial", "cold call s", "warm call s", "triangles/s", "efficiency",
              "peak growth MB");
  const size_t counts[2] = {workers, 1};
  const Series* efficiencies[2] = {&efficiency, &efficiencyOne};
  for (int k = 0; k < 2; ++k) {
    std::printf("%-8zu %13.3f %11.2f %12.3f %12.3f %14.0f %11.2f %15.1f\n", counts[k],
                extraction[k].Median(), cpu[k].Median(), cold[k].Median(), warm[k].Median(),
                static_cast<double>(triangles) / cold[k].Median(), efficiencies[k]->Median(),
                peak[k].Median() / 1048576.0);
  }
  std::printf("\nspeed-up over 1 worker (1-worker time / workers' time, above 1 when the workers are faster): "
              "extraction %.2f, cold call %.2f, warm call %.2f\n",
              speedUp.Median(), coldSpeedUp.Median(), warmSpeedUp.Median());
  std::printf("scene's raw triangle arrays: %.1f MB; peak growth of the cold call / raw arrays: "
              "%.2f (%zu workers), %.2f (1 worker)\n",
              static_cast<double>(first.rawBytes) / 1048576.0,
              peak[0].Median() / static_cast<double>(first.rawBytes),
              workers, peak[1].Median() / static_cast<double>(first.rawBytes));
  std::printf("efficiency and speed-ups: medians of the ratios taken within each run\n\n");
  MaxHost_Reset();
}

}  // namespace

int main(int argc, char** argv) {
  const Options o = Parse(argc, argv);
  // About 90,000 triangles a second over a run's three passes (one thread, the workers, one worker)
  // on the 8-core build machine.
  const double minutes = static_cast<double>(o.shapes.size()) * o.runs * o.nodes * o.triangles / 90000.0 / 60.0;
  std::printf("pipeline_bench: GetWMeshFromHandlesWithUpload end to end against the local service and object "
              "store stand-ins, with the default workers and with one; about %.1f minutes with %d nodes of %d "
              "triangles, %d runs, %zu shape%s\n\n",
              minutes, o.nodes, o.triangles, o.runs, o.shapes.size(), o.shapes.size() == 1 ? "" : "s");
  World world(o.storeWorkers);
  for (const benchmesh::Shape shape : o.shapes) RunShape(world, o, shape);
  return 0;
}
