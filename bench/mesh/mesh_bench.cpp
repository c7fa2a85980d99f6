// Figures for the mesh texts and the Draco encoding, each against a plain
// reference measured in the same run on the same arrays:
//  1. FillWMeshText against compress2 (level 1) + base64 of the six arrays
//     one after another, and of the slowest array alone (the floor of
//     byte-identical texts), on a mesh just under the 1 MiB pool threshold
//     (compressed in line) and on 1,000,000-triangle meshes (on the pool);
//  2. WMesh::EncodeDraco on the large meshes (a wavy grid, and a ridged grid
//     with texture seams) against the same encoding through Draco's own
//     de-duplication and against the draco_encoder command with the same
//     quantisation and speed.
// Usage: mesh_bench [repetitions]
#include <openssl/evp.h>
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
#include <thread>
#include <vector>

#include "bench_meshes.h"
#include "deduplicated_draco_mesh.h"
#include "draco_library_mesh.h"
#include "draco_mesh_encoder.h"
#include "max_mesh.h"
#include "maxhost_control.h"
#include "returned_memory_registry.h"
#include "wmesh.h"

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

// Median wall time of `runs` calls, in milliseconds.
double MedianMs(int runs, const std::function<void()>& body) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    const auto start = Clock::now();
    body();
    times.push_back(Milliseconds(Clock::now() - start));
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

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

void WriteObj(const MaxMesh& m, const fs::path& path) {
  std::ofstream out(path);
  char line[128];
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

// Runs the command without a shell; returns its standard output.
std::string Run(const std::vector<std::string>& argv, int& status) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(pipeFds[1], STDOUT_FILENO);
    close(pipeFds[0]);
    close(pipeFds[1]);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  close(pipeFds[1]);
  std::string output;
  char buffer[4096];
  for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;) output.append(buffer, n);
  close(pipeFds[0]);
  waitpid(pid, &status, 0);
  return output;
}

void CompareDraco(const char* what, const MaxMesh& mesh, int runs) {
  std::string ourBytes, libraryBytes;
  const double ours = MedianMs(runs, [&] {
    WMesh record;
    record.EncodeDraco(mesh);
    ourBytes.assign(record.encoded.data(), record.encoded.size());
  });
  const double merge = MedianMs(runs, [&] { (void)BuildDeduplicatedMesh(TriangleArraysOf(mesh)); });
  const double library = MedianMs(runs, [&] {
    draco::EncoderBuffer out;
    scenetest::EncodeByLibrary(TriangleArraysOf(mesh), out);
    libraryBytes.assign(out.data(), out.size());
  });

  const fs::path dir = fs::temp_directory_path() / ("mesh_bench." + std::to_string(getpid()));
  fs::create_directories(dir);
  const fs::path obj = dir / "mesh.obj", drc = dir / "mesh.drc";
  WriteObj(mesh, obj);
  const std::vector<std::string> command = {"draco_encoder", "-i", obj.string(), "-o", drc.string(),
                                            "-qp", "16", "-qt", "16", "-qn", "16", "-cl", "1"};
  std::vector<double> encodeMs, wallMs;
  int status = 0;
  for (int i = 0; i < runs; ++i) {
    const auto start = Clock::now();
    const std::string output = Run(command, status);
    wallMs.push_back(Milliseconds(Clock::now() - start));
    std::smatch m;
    if (status != 0 || !std::regex_search(output, m, std::regex(R"(\((\d+) ms to encode\))"))) {
      std::printf("draco_encoder failed (status %d): %s\n", status, output.c_str());
      fs::remove_all(dir);
      return;
    }
    encodeMs.push_back(std::stod(m[1].str()));
  }
  std::sort(encodeMs.begin(), encodeMs.end());
  std::sort(wallMs.begin(), wallMs.end());
  const double theirs = encodeMs[encodeMs.size() / 2];
  const double theirsWall = wallMs[wallMs.size() / 2];
  const auto theirBytes = fs::file_size(drc);
  fs::remove_all(dir);

  std::printf("Draco, %s, %llu triangles\n", what,
              static_cast<unsigned long long>(mesh.indexCount / 3));
  std::printf("  WMesh::EncodeDraco (direct merge)      %10.3f ms, %zu bytes\n", ours,
              ourBytes.size());
  std::printf("    of which the merge alone             %10.3f ms\n", merge);
  std::printf("  the same through Draco's own merge     %10.3f ms, %zu bytes, %s\n", library,
              libraryBytes.size(), ourBytes == libraryBytes ? "byte-identical" : "DIFFERENT BYTES");
  std::printf("  draco_encoder -qp 16 -qt 16 -qn 16 -cl 1: encode %10.3f ms (as it reports), "
              "%zu bytes; whole command with OBJ reading %10.3f ms\n",
              theirs, static_cast<size_t>(theirBytes), theirsWall);
  std::printf("  ratio direct / draco_encoder's encode  %10.3f\n", ours / theirs);
  std::printf("  ratio Draco's merge / its encode       %10.3f\n\n", library / theirs);
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  std::printf("mesh_bench: the mesh texts (FillWMeshText) beside zlib + base64 of the same arrays, and the Draco "
              "encoding beside Draco's own merge and the draco_encoder command; %d to %d minutes with %d "
              "repetitions, the more the busier the machine\n",
              std::max(1, (runs * 4 + 6) / 7), std::max(2, runs), runs);
  std::printf("  in line: a mesh of less than 1 MiB of raw arrays, its texts made on the calling thread; pooled: 1 MiB "
              "or more, one pool task per array\n"
              "  direct merge: WMesh::EncodeDraco, which merges equal corners itself before Draco encodes; Draco's "
              "merge: the same encoding through Draco's de-duplication; draco_encoder: Debian's command on an OBJ "
              "file of the mesh\n"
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
