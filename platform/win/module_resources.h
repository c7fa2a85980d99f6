#pragma once
// Finding one resource in a module's embedded compiled resources (.res format).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "winapi.h"

namespace winhost {

// Resource types, as the compiled format numbers them.
constexpr uint16_t kResourceDialog = 5;
constexpr uint16_t kResourceString = 6;
constexpr uint16_t kResourceAccelerator = 9;

// A resource name: a number, or a text (compared without regard to ASCII case).
struct ResourceName {
  uint16_t ordinal = 0;
  std::u16string text;  // used when not empty
  static ResourceName From(LPCWSTR name);
};

// The bytes of resource (type, name) inside the module's image, in any
// language; nothing when the module carries no resources or not this one.
std::optional<std::span<const uint8_t>> FindModuleResource(HMODULE module, uint16_t type,
                                                           const ResourceName& name);

// Little-endian reads with bounds checks over a resource's bytes.
class ResourceReader {
 public:
  explicit ResourceReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  bool ok() const { return ok_; }
  size_t offset() const { return pos_; }
  size_t remaining() const { return ok_ ? bytes_.size() - pos_ : 0; }
  uint8_t U8();
  uint16_t U16();
  uint32_t U32();
  // A NUL-terminated UTF-16 text.
  std::u16string Text();
  // `count` UTF-16 units.
  std::u16string Units(size_t count);
  void Skip(size_t count);
  void AlignTo(size_t alignment);

 private:
  bool Need(size_t count);
  std::span<const uint8_t> bytes_;
  size_t pos_ = 0;
  bool ok_ = true;
};

}  // namespace winhost
