// Accelerator tables read from a module's compiled resources. Handles stay
// valid for the life of the process, as tables loaded from resources do.
#include <algorithm>
#include <deque>
#include <map>
#include <mutex>
#include <vector>

#include "module_resources.h"
#include "winapi.h"

namespace {

struct Tables {
  std::mutex mutex;
  std::deque<std::vector<ACCEL>> tables;  // deque: handles point into it
  // Keyed by content, so a module loaded where an unloaded one was gets its own table.
  std::map<std::vector<uint8_t>, HACCEL> byResource;
};

Tables& AllTables() {
  static auto* tables = new Tables;  // never destroyed: handles outlive static destruction
  return *tables;
}

// Entries of eight bytes: flags, key, command, padding; flag 0x80 marks the last.
std::vector<ACCEL> Parse(std::span<const uint8_t> bytes) {
  std::vector<ACCEL> entries;
  winhost::ResourceReader in(bytes);
  while (in.remaining() >= 8) {
    const uint16_t flags = in.U16();
    ACCEL entry{static_cast<BYTE>(flags & 0x7F), in.U16(), in.U16()};
    in.Skip(2);
    entries.push_back(entry);
    if (flags & 0x80) break;
  }
  return entries;
}

}  // namespace

WINHOST_API HACCEL LoadAcceleratorsW(HINSTANCE module, LPCWSTR name) {
  const auto bytes = winhost::FindModuleResource(module, winhost::kResourceAccelerator,
                                                 winhost::ResourceName::From(name));
  if (!bytes) return nullptr;
  Tables& all = AllTables();
  std::lock_guard lock(all.mutex);
  HACCEL& handle = all.byResource[std::vector<uint8_t>(bytes->begin(), bytes->end())];
  if (!handle) handle = reinterpret_cast<HACCEL>(&all.tables.emplace_back(Parse(*bytes)));
  return handle;
}

WINHOST_API int CopyAcceleratorTableW(HACCEL table, ACCEL* entries, int count) {
  Tables& all = AllTables();
  std::lock_guard lock(all.mutex);
  for (const auto& [key, handle] : all.byResource) {
    if (handle != table) continue;
    const auto& accels = *reinterpret_cast<const std::vector<ACCEL>*>(handle);
    if (!entries) return static_cast<int>(accels.size());
    const int n = std::clamp(count, 0, static_cast<int>(accels.size()));
    std::copy_n(accels.begin(), n, entries);
    return n;
  }
  return 0;
}
