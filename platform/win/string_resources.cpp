// LoadStringW over a module's compiled string table: blocks of sixteen
// counted UTF-16 strings, block n + 1 holding ids 16n to 16n + 15.
#include <algorithm>

#include "module_resources.h"
#include "text.h"
#include "winapi.h"

WINHOST_API int LoadStringW(HINSTANCE module, UINT id, LPWSTR buffer, int size) {
  if (!buffer || size <= 0) return 0;
  buffer[0] = L'\0';
  if (id > 0xFFFF) return 0;
  const auto block = winhost::FindModuleResource(module, winhost::kResourceString,
                                                 winhost::ResourceName{static_cast<uint16_t>(id / 16 + 1), {}});
  if (!block) return 0;
  winhost::ResourceReader in(*block);
  for (UINT i = 0; i < id % 16; ++i) in.Skip(size_t{in.U16()} * 2);
  const std::u16string units = in.Units(in.U16());
  if (!in.ok() || units.empty()) return 0;
  const std::wstring text = ostrivel::WideFromUtf16(units);
  const size_t copied = std::min(text.size(), static_cast<size_t>(size) - 1);
  std::copy_n(text.data(), copied, buffer);
  buffer[copied] = L'\0';
  return static_cast<int>(copied);
}
