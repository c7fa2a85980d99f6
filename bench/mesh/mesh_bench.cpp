// Figures for the mesh texts and the Draco encoding, each against a plain
// reference measured in the same run on the same arrays:
//  1. FillWMeshText against compress2 (level 1) + base64 of the six arrays
//     one after another, and of the slowest array alone (the floor of
//     byte-identical texts), on a mesh just under the 1 MiB pool threshold
//     (compressed in line) and on 1,000,000-triangle meshes (on the pool);
//  2. WMesh::EncodeDraco on the large meshes (a wavy grid, and a ridged grid
//     with texture seams) against the same encoding through Draco's own
//     de-duplication and against the draco_encoder command with the same
//     quantisation and speed, given the OBJ of the same arrays twice: with the
//     sub-object and its metadata (the same four attributes as ours) and as
//     plain OBJ (three attributes), and against draco_encoder's own steps
//     (Draco's OBJ reader, then the same encode) in a child process that
//     returns its freed heap to the system before the encode: draco_encoder's
//     encode reuses the memory its OBJ reader freed, where an encode in a host
//     faults its memory in afresh.
// Usage: mesh_bench [repetitions]
//        mesh_bench draco [repetitions]
//        mesh_bench encode wavy|ridged [runs] [obj-file]
//        mesh_bench read-and-encode obj-file
// The second form prints part 2 alone as one table, for the default allocator
// and again, in a child process, with both sides keeping freed memory
// (kKeepFreedMemory). The third builds one fresh grid, writes its OBJ if
// asked and runs only WMesh::EncodeDraco on it, once or `runs` times, for
// profilers. The fourth is the reference with the heap returned.
#include <draco/io/mesh_io.h>
#include <malloc.h>
#include <openssl/evp.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bench_meshes.h"
#include "draco/deduplicated_draco_mesh.h"
#include "draco/draco_mesh_attributes.h"
#include "draco/draco_mesh_encoder.h"
#include "draco_library_mesh.h"
#include "maxhost_control.h"
#include "mesh/max_mesh.h"
#include "mesh/wmesh.h"
#include "runtime/returned_memory_registry.h"
#include "text/md5_hex.h"

using namespace ostrivel;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string LoadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

double Milliseconds(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

template <class T>
T MedianOf(std::vector<T> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Wall times and page faults of repeated calls, in the order they ran.
struct Runs {
  std::vector<double> ms;
  std::vector<long> faults;

  double Median() const { return MedianOf(ms); }
  long MedianFaults() const { return MedianOf(faults); }
  // "median (min to max)"
  std::string Range() const {
    char text[96];
    const auto [low, high] = std::minmax_element(ms.begin(), ms.end());
    std::snprintf(text, sizeof text, "%.0f (%.0f to %.0f)", Median(), *low, *high);
    return text;
  }
};

long MinorFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

// One more run of `body` into `runs`.
void TimeOnce(Runs& runs, const std::function<void()>& body) {
  const long faults = MinorFaults();
  const auto start = Clock::now();
  body();
  runs.ms.push_back(Milliseconds(Clock::now() - start));
  runs.faults.push_back(MinorFaults() - faults);
}

Runs Time(int count, const std::function<void()>& body) {
  Runs runs;
  for (int i = 0; i < count; ++i) TimeOnce(runs, body);
  return runs;
}

// Median wall time of `runs` calls, in milliseconds.
double MedianMs(int runs, const std::function<void()>& body) { return Time(runs, body).Median(); }

// A benchmark grid of columns x rows quads, read through the stand-in scene as
// the exports read it.
MaxMesh GridMesh(benchmesh::Shape shape, int columns, int rows) {
  const unsigned handle = benchmesh::AddGridNode(shape, columns, rows, 0, "bench");
  return MaxMesh(GetCOREInterface()->GetINodeByHandle(handle));
}

// The plain reference: compress2 at level 1, then base64, for each array.
size_t PlainCompressAndBase64(const void* data, uint64_t elements) {
  const uLong raw = static_cast<uLong>(elements * 4);
  uLongf packedSize = compressBound(raw);
  std::vector<Bytef> packed(packedSize);
  if (compress2(packed.data(), &packedSize, static_cast<const Bytef*>(data), raw, 1) != Z_OK) {
    return 0;
  }
  std::string text(4 * ((packedSize + 2) / 3) + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), packed.data(),
                                static_cast<int>(packedSize));
  return static_cast<size_t>(n);
}

size_t PlainTexts(const MaxMesh& m) {
  return PlainCompressAndBase64(m.vertices.get(), m.vertexFloatCount) +
         PlainCompressAndBase64(m.normals.get(), m.normalFloatCount) +
         PlainCompressAndBase64(m.uvs.get(), m.uvFloatCount) +
         PlainCompressAndBase64(m.vertexIndices.get(), m.indexCount) +
         PlainCompressAndBase64(m.uvIndices.get(), m.indexCount) +
         PlainCompressAndBase64(m.normalIndices.get(), m.indexCount);
}

void CompareTexts(const char* what, const MaxMesh& mesh, int runs) {
  WMeshStats stats;
  {
    WMesh probe;
    FillWMeshText(probe, mesh, stats);
  }
  const double ours = MedianMs(runs, [&] {
    WMesh record;
    WMeshStats s;
    FillWMeshText(record, mesh, s);
  });
  const double plain = MedianMs(runs, [&] { (void)PlainTexts(mesh); });
  // The floor of byte-identical texts: the one zlib stream that takes longest.
  const struct {
    const char* name;
    const void* data;
    uint64_t count;
  } arrays[] = {{"vertices", mesh.vertices.get(), mesh.vertexFloatCount},
                {"normals", mesh.normals.get(), mesh.normalFloatCount},
                {"uvs", mesh.uvs.get(), mesh.uvFloatCount},
                {"vertex indices", mesh.vertexIndices.get(), mesh.indexCount},
                {"uv indices", mesh.uvIndices.get(), mesh.indexCount},
                {"normal indices", mesh.normalIndices.get(), mesh.indexCount}};
  double floor = 0;
  const char* slowest = "";
  for (const auto& a : arrays) {
    const double ms = MedianMs(runs, [&] { (void)PlainCompressAndBase64(a.data, a.count); });
    if (ms > floor) floor = ms, slowest = a.name;
  }
  std::printf("%-44s raw %9.0f bytes, %s\n", what, double(stats.nativeTotal),
              CompressesOnPool(stats) ? "pooled" : "in line");
  std::printf("  FillWMeshText                          %10.3f ms\n", ours);
  std::printf("  compress2(1) + base64 of all six, serial %8.3f ms\n", plain);
  std::printf("  the same of the slowest array alone (%s) %8.3f ms\n", slowest, floor);
  std::printf("  ratio FillWMeshText / all six serial   %10.3f\n", ours / plain);
  std::printf("  ratio FillWMeshText / slowest alone    %10.3f\n\n", ours / floor);
}

// The OBJ of the arrays; with `subObject` it opens with the sub-object line that
// gives draco_encoder (with --metadata) the id attribute and metadata ours has.
void WriteObj(const MaxMesh& m, const fs::path& path, bool subObject) {
  std::ofstream out(path);
  char line[128];
  if (subObject) out << "o " << kMeshComponentName << '\n';
  for (uint64_t i = 0; i < m.vertexFloatCount; i += 3) {
    std::snprintf(line, sizeof line, "v %.9g %.9g %.9g\n", m.vertices[i], m.vertices[i + 1],
                  m.vertices[i + 2]);
    out << line;
  }
  for (uint64_t i = 0; i < m.uvFloatCount; i += 2) {
    std::snprintf(line, sizeof line, "vt %.9g %.9g\n", m.uvs[i], m.uvs[i + 1]);
    out << line;
  }
  for (uint64_t i = 0; i < m.normalFloatCount; i += 3) {
    std::snprintf(line, sizeof line, "vn %.9g %.9g %.9g\n", m.normals[i], m.normals[i + 1],
                  m.normals[i + 2]);
    out << line;
  }
  for (uint64_t i = 0; i < m.indexCount; i += 3) {
    out << 'f';
    for (int c = 0; c < 3; ++c) {
      out << ' ' << m.vertexIndices[i + c] + 1 << '/' << m.uvIndices[i + c] + 1 << '/'
          << m.normalIndices[i + c] + 1;
    }
    out << '\n';
  }
}

// Runs the command without a shell, in this process's environment with
// `extraEnvironment` ("NAME=value") set; returns its standard output, and its
// wait status in `status`. Spawned without fork, which would write-protect
// this process's pages and make its next encode fault on every page it
// writes.
std::string Run(const std::vector<std::string>& argv, int& status,
                const std::vector<std::string>& extraEnvironment = {}) {
  std::vector<char*> args, environment;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (char** e = environ; *e; ++e) {
    const std::string_view entry = *e;
    const bool replaced = std::any_of(extraEnvironment.begin(), extraEnvironment.end(),
                                      [&](const std::string& extra) {
                                        const auto name = extra.substr(0, extra.find('=') + 1);
                                        return entry.substr(0, name.size()) == name;
                                      });
    if (!replaced) environment.push_back(*e);
  }
  for (const auto& e : extraEnvironment) environment.push_back(const_cast<char*>(e.c_str()));
  environment.push_back(nullptr);
  status = -1;
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
  pid_t pid = 0;
  const int spawned =
      posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environment.data());
  posix_spawn_file_actions_destroy(&actions);
  close(pipeFds[1]);
  std::string output;
  if (spawned == 0) {
    char buffer[4096];
    for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;) output.append(buffer, n);
    waitpid(pid, &status, 0);
  }
  close(pipeFds[0]);
  return output;
}

// Both sides keep freed memory: a large block comes from memory already used
// rather than from fresh pages. Never set by the product.
constexpr const char* kKeepFreedMemory =
    "GLIBC_TUNABLES=glibc.malloc.mmap_threshold=1073741824:glibc.malloc.trim_threshold=4294967295";

std::string Md5Of(const draco::EncoderBuffer& buffer) {
  return Md5Hex(std::string_view(buffer.data(), buffer.size()));
}

// Which encode of the OBJ: draco_encoder with the same quantisation and speed,
// on the OBJ with the sub-object and its metadata (the same four attributes as
// ours) or on the plain OBJ (three attributes), or draco_encoder's steps with
// the heap returned before the encode (read-and-encode, same four attributes).
enum class Theirs { kSameAttributes, kPlainObj, kReturnedHeap };

// The commands of Theirs on the OBJ of the arrays; the files live while it does.
class DracoEncoderCommand {
 public:
  explicit DracoEncoderCommand(const MaxMesh& mesh)
      : dir_(fs::temp_directory_path() / ("mesh_bench." + std::to_string(getpid()))) {
    fs::create_directories(dir_);
    WriteObj(mesh, Obj(true), true);
    WriteObj(mesh, Obj(false), false);
  }
  ~DracoEncoderCommand() { fs::remove_all(dir_); }
  DracoEncoderCommand(const DracoEncoderCommand&) = delete;
  DracoEncoderCommand& operator=(const DracoEncoderCommand&) = delete;

  // One run: the encode time it reports into `encodeMs`, the whole command's
  // (OBJ reading included) into `wallMs`; false when it fails.
  bool Run(Theirs which, Runs& encodeMs, std::vector<double>& wallMs) {
    const bool subObject = which != Theirs::kPlainObj;
    std::vector<std::string> command = {"draco_encoder", "-i", Obj(subObject).string(), "-o",
                                        Drc().string(), "-qp", "16", "-qt", "16", "-qn", "16",
                                        "-cl", "1"};
    if (subObject) command.insert(command.end(), {"-qg", "8", "--metadata"});
    if (which == Theirs::kReturnedHeap) command = {"/proc/self/exe", "read-and-encode", Obj(true)};
    int status = 0;
    const auto start = Clock::now();
    const std::string output = ::Run(command, status);
    wallMs.push_back(Milliseconds(Clock::now() - start));
    std::smatch m;
    if (status != 0 || !std::regex_search(output, m, std::regex(R"(\((\d+) ms to encode\))"))) {
      std::printf("%s failed (status %d): %s\n", command[0].c_str(), status, output.c_str());
      return false;
    }
    encodeMs.ms.push_back(std::stod(m[1].str()));
    if (which == Theirs::kReturnedHeap) {
      bytes_ = std::strtoull(output.c_str(), nullptr, 10);
    } else {
      bytes_ = fs::file_size(Drc());
    }
    return true;
  }
  // Of the last run.
  uintmax_t Bytes() const { return bytes_; }

 private:
  fs::path Obj(bool subObject) const { return dir_ / (subObject ? "sub_object.obj" : "plain.obj"); }
  fs::path Drc() const { return dir_ / "mesh.drc"; }

  fs::path dir_;
  uintmax_t bytes_ = 0;
};

// draco_encoder's steps in this process: Draco's OBJ reader with metadata,
// then the encode of the same settings, timed, after the heap the reader freed
// is returned to the system, so that the encode faults its memory in afresh
// as one in a host does. Prints the bytes and "(N ms to encode)".
int ReadAndEncode(const char* objPath) {
  auto read = draco::ReadMeshFromFile(objPath, true);
  if (!read.ok()) return 1;
  const std::unique_ptr<draco::Mesh> mesh = std::move(read).value();
  malloc_trim(0);
  draco::EncoderBuffer out;
  const auto start = Clock::now();
  if (!EncodeDracoMesh(*mesh, out)) return 1;
  const double ms = Milliseconds(Clock::now() - start);
  std::printf("%zu bytes (%.0f ms to encode)\n", out.size(), ms);
  return 0;
}

struct DracoEncoderFigures {
  Runs encodeMs;  // as it reports them
  std::vector<double> wallMs;  // the whole command, OBJ reading included
  std::vector<double> ratios;  // each run of ours over the run of this beside it
  uintmax_t bytes = 0;
};

struct DracoFigures {
  Runs ours;  // WMesh::EncodeDraco
  double merge = 0;  // BuildDeduplicatedMesh alone
  double dracoEncode = 0;  // Draco's encode alone, of the mesh the merge built
  size_t bytes = 0;
  std::string md5;
  DracoEncoderFigures sameAttributes, plainObj, returnedHeap;
  bool ok = false;

  DracoEncoderFigures& Of(Theirs which) {
    return which == Theirs::kSameAttributes ? sameAttributes
           : which == Theirs::kPlainObj     ? plainObj
                                            : returnedHeap;
  }
};

// Each run of ours is followed by one of each of Theirs, so that all four meet
// the same load; a run's ratio is taken within the run. Ours
// runs after one untimed encode, as in a host that has encoded before.
DracoFigures MeasureDraco(const MaxMesh& mesh, int runs) {
  DracoFigures f;
  DracoEncoderCommand theirs(mesh);
  {
    WMesh record;
    record.EncodeDraco(mesh);
    f.md5 = Md5Of(record.encoded);
  }
  for (int i = 0; i < runs; ++i) {
    TimeOnce(f.ours, [&] {
      WMesh record;
      record.EncodeDraco(mesh);
      f.bytes = record.encoded.size();
    });
    for (const Theirs which : {Theirs::kSameAttributes, Theirs::kPlainObj, Theirs::kReturnedHeap}) {
      DracoEncoderFigures& t = f.Of(which);
      if (!theirs.Run(which, t.encodeMs, t.wallMs)) return f;
      t.ratios.push_back(f.ours.ms.back() / t.encodeMs.ms.back());
      t.bytes = theirs.Bytes();
    }
  }
  f.merge = MedianMs(runs, [&] { (void)BuildDeduplicatedMesh(TriangleArraysOf(mesh)); });
  {
    const auto built = BuildDeduplicatedMesh(TriangleArraysOf(mesh));
    f.dracoEncode = MedianMs(runs, [&] {
      draco::EncoderBuffer out;
      EncodeDracoMesh(*built, out);
    });
  }
  f.ok = true;
  return f;
}

void CompareDraco(const char* what, const MaxMesh& mesh, int runs) {
  const DracoFigures f = MeasureDraco(mesh, runs);
  if (!f.ok) return;
  const double library = MedianMs(runs, [&] {
    draco::EncoderBuffer out;
    scenetest::EncodeByLibrary(TriangleArraysOf(mesh), out);
  });
  draco::EncoderBuffer libraryBytes;
  scenetest::EncodeByLibrary(TriangleArraysOf(mesh), libraryBytes);

  std::printf("Draco, %s, %llu triangles\n", what,
              static_cast<unsigned long long>(mesh.indexCount / 3));
  std::printf("  WMesh::EncodeDraco (direct merge)      %s ms, %zu bytes, %ld page faults\n",
              f.ours.Range().c_str(), f.bytes, f.ours.MedianFaults());
  std::printf("    of which the merge alone             %10.3f ms\n", f.merge);
  std::printf("    Draco's encode alone of that mesh    %10.3f ms\n", f.dracoEncode);
  std::printf("  the same through Draco's own merge     %10.3f ms, %zu bytes, %s\n", library,
              libraryBytes.size(),
              f.md5 == Md5Of(libraryBytes) ? "byte-identical" : "DIFFERENT BYTES");
  const struct {
    const char* name;
    const DracoEncoderFigures& figures;
  } theirs[] = {
      {"draco_encoder -qp 16 -qt 16 -qn 16 -cl 1, OBJ with the sub-object, --metadata -qg 8",
       f.sameAttributes},
      {"draco_encoder -qp 16 -qt 16 -qn 16 -cl 1, plain OBJ (no sub-object attribute)",
       f.plainObj},
      {"Draco's OBJ reader and the same encode, freed heap returned before the encode",
       f.returnedHeap}};
  for (const auto& t : theirs) {
    std::printf("  %s: encode %s ms (as it reports), %ju bytes; whole command with OBJ reading "
                "%.0f ms; ratio %.3f\n",
                t.name, t.figures.encodeMs.Range().c_str(), t.figures.bytes,
                MedianOf(t.figures.wallMs), MedianOf(t.figures.ratios));
  }
  std::printf("  ratio (Draco's merge / its encode, same attributes) %.3f\n\n",
              library / f.sameAttributes.encodeMs.Median());
}

// The rows of the Draco table for both grids, under this process's allocator.
void PrintDracoRows(int runs, const char* allocator) {
  using benchmesh::Shape;
  for (const Shape shape : {Shape::kWavy, Shape::kRidged}) {
    const std::string loadBefore = LoadAverage();
    const MaxMesh mesh = GridMesh(shape, 1000, 500);
    if (!mesh.loaded) return;
    const DracoFigures f = MeasureDraco(mesh, runs);
    if (!f.ok) return;
    std::printf(
        "| %s | %s | %s | %.0f | %.0f | %ld | %s | %s | %s | %.2f | %.2f | %.2f | %s; %s |\n",
        benchmesh::ShapeName(shape), allocator, f.ours.Range().c_str(), f.merge, f.dracoEncode,
        f.ours.MedianFaults(), f.sameAttributes.encodeMs.Range().c_str(),
        f.plainObj.encodeMs.Range().c_str(), f.returnedHeap.encodeMs.Range().c_str(),
        MedianOf(f.sameAttributes.ratios), MedianOf(f.plainObj.ratios),
        MedianOf(f.returnedHeap.ratios), loadBefore.c_str(), LoadAverage().c_str());
    std::fflush(stdout);
  }
}

// Part 2 alone as one table: the default allocator here, then both sides
// keeping freed memory in a child process.
int DracoTable(int runs, const char* self) {
  std::printf("1,000,000 triangles, %d runs each, milliseconds: median (min to max); each run "
              "of ours beside one of draco_encoder on either OBJ and one of its steps with the "
              "heap returned, ratios the median of the runs' own ratios\n\n",
              runs);
  std::printf("| grid | allocator | `EncodeDraco` | merge | Draco's encode of our mesh | "
              "page faults per `EncodeDraco` | `draco_encoder` encode, same attributes | "
              "`draco_encoder` encode, plain OBJ | its reader and encode, heap returned | "
              "ratio, same attributes | ratio, plain OBJ | ratio, heap returned | "
              "load average before; after |\n");
  std::printf("|---|---|---|---|---|---|---|---|---|---|---|---|---|\n");
  std::fflush(stdout);
  PrintDracoRows(runs, "default");
  int status = 0;
  std::printf("%s", Run({self, "draco-rows", std::to_string(runs)}, status, {kKeepFreedMemory})
                        .c_str());
  return status == 0 ? 0 : 1;
}

// Encodes of a fresh mesh, alone in their process: each run's time and the
// page faults it took.
int EncodeOnly(const std::string& shapeName, int runs, const char* objPath) {
  benchmesh::Shape shape;
  if (!benchmesh::ParseShape(shapeName, shape)) return 2;
  const MaxMesh mesh = GridMesh(shape, 1000, 500);
  if (!mesh.loaded) return 1;
  if (objPath) WriteObj(mesh, objPath, false);
  for (int i = 0; i < runs; ++i) {
    const long faults = MinorFaults();
    const auto start = Clock::now();
    size_t bytes = 0;
    {
      WMesh record;
      record.EncodeDraco(mesh);
      bytes = record.encoded.size();
    }
    const double ms = Milliseconds(Clock::now() - start);
    // Monotonic seconds, for `perf record -k CLOCK_MONOTONIC` and `perf script --time`.
    const double from = std::chrono::duration<double>(start.time_since_epoch()).count();
    std::printf("%s grid: WMesh::EncodeDraco %.3f ms, %zu bytes, %ld page faults, load %s, "
                "from %.6f to %.6f s\n",
                shapeName.c_str(), ms, bytes, MinorFaults() - faults, LoadAverage().c_str(), from,
                from + ms / 1000);
  }
  TriObjectRegistry().ReleaseAll();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  const auto runsAt = [&](int i, int fallback) {
    return argc > i ? std::max(1, std::atoi(argv[i])) : fallback;
  };
  if (mode == "encode" && argc > 2) {
    return EncodeOnly(argv[2], runsAt(3, 1), argc > 4 ? argv[4] : nullptr);
  }
  if (mode == "draco") return DracoTable(runsAt(2, 5), "/proc/self/exe");
  if (mode == "read-and-encode" && argc > 2) return ReadAndEncode(argv[2]);
  if (mode == "draco-rows") {
    PrintDracoRows(runsAt(2, 5), "both keep freed memory");
    TriObjectRegistry().ReleaseAll();
    return 0;
  }
  const int runs = runsAt(1, 7);
  std::printf("mesh_bench: the mesh texts (FillWMeshText) beside zlib + base64 of the same arrays, and the Draco "
              "encoding beside Draco's own merge and the draco_encoder command; %d to %d minutes with %d "
              "repetitions, the more the busier the machine\n",
              std::max(1, (runs * 4 + 6) / 7), std::max(2, runs), runs);
  std::printf("  in line: a mesh of less than 1 MiB of raw arrays, its texts made on the calling thread; pooled: 1 MiB "
              "or more, one pool task per array\n"
              "  direct merge: WMesh::EncodeDraco, which merges equal corners itself before Draco encodes; Draco's "
              "merge: the same encoding through Draco's de-duplication; draco_encoder: Debian's command on an OBJ "
              "file of the mesh; heap returned: its own steps in a process that returns the freed heap before "
              "the encode\n"
              "  ms: the median wall time of the repetitions; ratio: our time / the reference's, below 1 when ours is "
              "faster\n"
              "hardware threads: %u, repetitions: %d (median), load average: %s\n\n",
              std::thread::hardware_concurrency(), runs, LoadAverage().c_str());
  using benchmesh::Shape;
  // 94 x 94 quads: 17,672 triangles, 1,028,756 raw bytes, just under 1 MiB.
  const MaxMesh small = GridMesh(Shape::kWavy, 94, 94);
  // 1000 x 500 quads: 1,000,000 triangles.
  const MaxMesh wavy = GridMesh(Shape::kWavy, 1000, 500);
  const MaxMesh ridged = GridMesh(Shape::kRidged, 1000, 500);
  if (!small.loaded || !wavy.loaded || !ridged.loaded) return 1;
  CompareTexts("Texts, 17,672 triangles (just under 1 MiB)", small, runs * 5);
  CompareTexts("Texts, 1,000,000 triangles, wavy grid", wavy, runs);
  CompareTexts("Texts, 1,000,000 triangles, ridged grid", ridged, runs);
  CompareDraco("wavy grid", wavy, runs);
  CompareDraco("ridged grid with texture seams", ridged, runs);
  std::printf("load average after: %s\n", LoadAverage().c_str());
  TriObjectRegistry().ReleaseAll();
  return 0;
}
