/*
 * Turns a mesh's six arrays into compressed base64 texts on a WMesh record, then appends a size
 * and timing report to the mesh's timing text. Meshes under 1 MiB of raw bytes are compressed one
 * array after another on the calling thread. Larger meshes go through CompressTextsOnPool. It
 * counts tasks in PendingTasks through Queue and starts each array's stream as its own task. The
 * last start to finish queues the base64 pieces. The caller blocks until the task count falls back
 * to zero.
 */
#include "mesh/wmesh.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <iomanip>
#include <mutex>
#include <new>
#include <sstream>
#include <string_view>

#include "mesh/max_mesh.h"
#include "runtime/thread_pool.h"
#include "text/timing_text.h"
#include "text/zipc_text.h"

namespace ostrivel {
namespace {

using Clock = std::chrono::steady_clock;

// The label prints in both kilobytes and megabytes. For example, 2097152 bytes print as
// "2048.000000kb(2.000000mb)". The blank line after a last line separates the native group from
// the text group.
void WriteSizeLine(std::ostream& out, std::string_view label, float bytes, bool lastOfGroup) {
  const float kilobytes = bytes * (1.0f / 1024.0f);
  const float megabytes = bytes * (1.0f / 1024.0f) * (1.0f / 1024.0f);
  out << label << std::fixed << std::setprecision(6) << kilobytes << "kb(" << megabytes
      << (lastOfGroup ? "mb)\n\n" : "mb)\n");
}

// Every element counts as 4 bytes, so 300 floats give 1200.0f.
float Bytes(uint64_t elements) { return static_cast<float>(4 * elements); }

// Base64 of one array's stream in pieces of this many bytes (whole groups of 3).
constexpr size_t kBase64Piece = 3 * 65536;

// Holds one array's job across both phases: the source and its count, the destination text, and
// the text written when the start fails. It also keeps the stream state that the pieces read and
// the flag that queuePieces checks.
struct PooledText {
  const void* values;
  uint64_t count;
  std::string* text;
  const char* error;
  ZipcStream stream;
  bool started = false;
};

// Tasks queued on the text pool and not yet ended, and the first failure to
// queue one.
struct PendingTasks {
  std::mutex mutex;
  std::condition_variable ended;
  size_t count = 0;
  // Only a std::bad_alloc thrown by a task body is kept here, and only the first one.
  std::exception_ptr failure;
};

// Queues `body` on `pool`, counted in `pending` until it has run. An exception
// that escapes `body` is dropped, as the pool drops it.
void Queue(ThreadPool& pool, PendingTasks& pending, std::function<void()> body) {
  {
    // The count goes up before the task exists, so the waiter can never see zero while the task is
    // still on its way to the pool.
    std::lock_guard lock(pending.mutex);
    ++pending.count;
  }
  // This captures `pending` by reference, so `pending` must outlive every queued task. The wait at
  // the end of CompressTextsOnPool ensures that.
  auto end = [&pending] {
    std::lock_guard lock(pending.mutex);
    if (--pending.count == 0) pending.ended.notify_all();
  };
  try {
    pool.Enqueue([&pending, body = std::move(body), end] {
      try {
        body();
      } catch (const std::bad_alloc&) {
        std::lock_guard lock(pending.mutex);
        if (!pending.failure) pending.failure = std::current_exception();
      } catch (...) {
      }
      end();
    });
  } catch (...) {
    end();
    throw;
  }
}

// The six compressions on one pool; the last of them to end queues the base64
// of all six in pieces on the same pool, so only the slowest compression runs
// alone and no piece competes with it. Each task writes its own text, or its
// own range of one; the wait for the last task orders all writes.
void CompressTextsOnPool(WMesh& record, const MaxMesh& mesh) {
  // These are the same six arrays, in the same order, as the inline path below.
  PooledText texts[] = {
      {mesh.vertices.get(), mesh.vertexFloatCount, &record.vertices, kFloatZipcError},
      {mesh.normals.get(), mesh.normalFloatCount, &record.normals, kFloatZipcError},
      {mesh.uvs.get(), mesh.uvFloatCount, &record.uvs, kFloatZipcError},
      {mesh.vertexIndices.get(), mesh.indexCount, &record.vertexIndices, kIntZipcError},
      {mesh.uvIndices.get(), mesh.indexCount, &record.uvIndices, kIntZipcError},
      {mesh.normalIndices.get(), mesh.indexCount, &record.normalIndices, kIntZipcError},
  };
  PendingTasks pending;
  // Counts the starts still running. It begins at 6, and the task that drops it from 1 to 0 is the
  // last start.
  std::atomic<size_t> compressing{std::size(texts)};
  ThreadPool pool(ThreadPool::OnePerHardwareThread());
  auto queuePieces = [&texts, &pool, &pending] {
    for (PooledText& t : texts) {
      // A start that returned false or threw leaves the array's error text as its result and
      // queues no pieces.
      if (!t.started) {
        *t.text = t.error;
        continue;
      }
      // For example, a 500000-byte stream gives pieces [0,196608), [196608,393216) and
      // [393216,500000), which makes three tasks. An empty stream queues none.
      for (size_t first = 0; first < t.stream.size; first += kBase64Piece) {
        const size_t last = std::min(first + kBase64Piece, t.stream.size);
        Queue(pool, pending, [&t, first, last] { WriteZipcBase64(t.stream, first, last, *t.text); });
      }
    }
  };
  for (PooledText& t : texts) {
    Queue(pool, pending, [&t, &compressing, &queuePieces] {
      try {
        // A throw is turned into a failed start, so the counter below is still decremented.
        t.started = StartZipc(t.values, t.count, t.stream, *t.text);
      } catch (...) {
        t.started = false;
      }
      // fetch_sub returns the old value, so queuePieces runs exactly once. With acq_rel, that run
      // sees every other task's `started` flag and stream.
      if (compressing.fetch_sub(1, std::memory_order_acq_rel) == 1) queuePieces();
    });
  }
  std::unique_lock lock(pending.mutex);
  // The last start queues its pieces before its own end() runs, so the count cannot reach zero
  // between the two phases.
  pending.ended.wait(lock, [&pending] { return pending.count == 0; });
  // An allocation failure inside any task resurfaces here on the caller's thread, after every task
  // has ended.
  if (pending.failure) std::rethrow_exception(pending.failure);
}

}  // namespace

// The threshold is 1048576 bytes, which is 262144 four-byte elements across all six arrays.
bool CompressesOnPool(const WMeshStats& stats) { return !(stats.nativeTotal < 1048576.0f); }

void FillWMeshText(WMesh& record, const MaxMesh& mesh, WMeshStats& stats) {
  const Clock::time_point t0 = Clock::now();
  // The reset keeps values from an earlier call out of this report.
  stats = WMeshStats{};
  stats.nativeVertices = Bytes(mesh.vertexFloatCount);
  stats.nativeNormals = Bytes(mesh.normalFloatCount);
  stats.nativeUvs = Bytes(mesh.uvFloatCount);
  stats.nativeVertexIndices = Bytes(mesh.indexCount);
  stats.nativeNormalIndices = Bytes(mesh.indexCount);
  stats.nativeUvIndices = Bytes(mesh.indexCount);
  // The three index arrays each count indexCount elements.
  stats.nativeTotal = stats.nativeVertices + stats.nativeNormals + stats.nativeUvs +
                      stats.nativeVertexIndices + stats.nativeNormalIndices +
                      stats.nativeUvIndices;

  if (!CompressesOnPool(stats)) {
    FloatArrayToZipc(mesh.vertices.get(), mesh.vertexFloatCount, record.vertices);
    FloatArrayToZipc(mesh.normals.get(), mesh.normalFloatCount, record.normals);
    FloatArrayToZipc(mesh.uvs.get(), mesh.uvFloatCount, record.uvs);
    IntArrayToZipc(mesh.vertexIndices.get(), mesh.indexCount, record.vertexIndices);
    IntArrayToZipc(mesh.uvIndices.get(), mesh.indexCount, record.uvIndices);
    IntArrayToZipc(mesh.normalIndices.get(), mesh.indexCount, record.normalIndices);
  } else {
    CompressTextsOnPool(record, mesh);
  }
  // The material id is copied as it is, not compressed.
  record.materialId = mesh.materialId;
  // t1 is taken here, so the reported time covers compression only and not the report itself.
  const Clock::time_point t1 = Clock::now();

  // Text sizes are character counts, so one byte per character.
  stats.textVertices = static_cast<float>(record.vertices.size());
  stats.textNormals = static_cast<float>(record.normals.size());
  stats.textUvs = static_cast<float>(record.uvs.size());
  stats.textVertexIndices = static_cast<float>(record.vertexIndices.size());
  stats.textNormalIndices = static_cast<float>(record.normalIndices.size());
  stats.textUvIndices = static_cast<float>(record.uvIndices.size());
  stats.textTotal = stats.textVertices + stats.textNormals + stats.textUvs +
                    stats.textVertexIndices + stats.textNormalIndices + stats.textUvIndices;

  std::ostringstream report;
  report << "Time to Compressed:        " << std::fixed << std::setprecision(6)
         << ElapsedSeconds(t0, t1) << " s.\n\n";
  WriteSizeLine(report, "ntv mesh:                  ", stats.nativeTotal, false);
  WriteSizeLine(report, "ntv mesh vertices:         ", stats.nativeVertices, false);
  WriteSizeLine(report, "ntv mesh normals:          ", stats.nativeNormals, false);
  WriteSizeLine(report, "ntv mesh uvs:              ", stats.nativeUvs, false);
  WriteSizeLine(report, "ntv mesh vertex indices:   ", stats.nativeVertexIndices, false);
  WriteSizeLine(report, "ntv mesh normal indices:   ", stats.nativeNormalIndices, false);
  WriteSizeLine(report, "ntv mesh uv indices:       ", stats.nativeUvIndices, true);
  WriteSizeLine(report, "WMesh:                     ", stats.textTotal, false);
  WriteSizeLine(report, "WMesh vertices:            ", stats.textVertices, false);
  WriteSizeLine(report, "WMesh normals:             ", stats.textNormals, false);
  WriteSizeLine(report, "WMesh uvs:                 ", stats.textUvs, false);
  WriteSizeLine(report, "WMesh vertex indices:      ", stats.textVertexIndices, false);
  WriteSizeLine(report, "WMesh normal indices:      ", stats.textNormalIndices, false);
  WriteSizeLine(report, "WMesh uv indices:          ", stats.textUvIndices, true);
  // The mesh's own timing text comes first, and any earlier log on the record is replaced.
  record.timingLog = mesh.timingText + report.str();
}

}  // namespace ostrivel
