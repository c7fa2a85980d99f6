// The texture export: every path re-encoded on a pool, one record per path.
#include <algorithm>

#include "runtime/max_ostrivel_exports.h"
#include "runtime/plugin_export.h"
#include "runtime/returned_memory_registry.h"
#include "runtime/thread_pool.h"
#include "textures/texture_reencode.h"

using namespace ostrivel;

// Entry i is the record of paths[i]. A count below 0 reads as 0: an empty
// array, still registered like any other. Null when even the array cannot be
// made.
OSTRIVEL_EXPORT TextureRecord** ProcessTextures(char** paths, int count, const char* suffix) {
  return GuardedExport<TextureRecord**>(nullptr, [&] {
    const int n = std::max(count, 0);
    TextureRecord** results = new TextureRecord*[static_cast<size_t>(n)]{};
    ResultArrayRegistry().Add(results);
    if (n == 0) return results;

    TextureBatch batch{paths, ostrivel::TextArg(suffix), results};
    {
      // Declared after the batch: its destructor runs every task and joins
      // the workers before the batch and its mutex go.
      ThreadPool pool(ThreadPool::LeavingTwoThreads());
      for (int i = 0; i < n; ++i) pool.Enqueue([&batch, i] { ProcessTextureTask(batch, i); });
    }
    return results;
  });
}
