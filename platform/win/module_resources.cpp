// A module's compiled resources: the .res image that the build puts into an
// ELF note of the module, found from the module handle through the loader's
// program headers, as Windows finds a module's resource section.
#include "module_resources.h"

#include <elf.h>
#include <link.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace winhost {
namespace {

// Must match the note that cmake/Resources.cmake writes.
constexpr char kNoteName[] = "WinRes";
// Paired with kNoteName; a note is taken only when both its type and its name match.
constexpr uint32_t kNoteType = 0x53455257;

// `module` is the load base searched for, with 0 meaning the program; `found` stays empty until a
// resource note is seen.
struct Search {
  uintptr_t module;
  std::span<const uint8_t> found;
};

// The address a module handle is compared with: load bias plus the lowest PT_LOAD address rounded
// down to a page. With bias 0x10000000, lowest 0x1234 and 4096-byte pages, it is 0x10001000. An
// object without PT_LOAD gives 0.
uintptr_t LoadBase(const dl_phdr_info* info) {
  uintptr_t lowest = UINTPTR_MAX;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    if (info->dlpi_phdr[i].p_type == PT_LOAD) lowest = std::min<uintptr_t>(lowest, info->dlpi_phdr[i].p_vaddr);
  }
  if (lowest == UINTPTR_MAX) return 0;
  const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  return info->dlpi_addr + (lowest & ~(page - 1));
}

// Walks the notes of one PT_NOTE segment. Each note is a header, a name and a descriptor, with the
// name and descriptor padded to 8 bytes when p_align is 8 and to 4 otherwise. The name must match
// including its NUL, since sizeof kNoteName counts it.
std::span<const uint8_t> ResourceNote(const dl_phdr_info* info, const ElfW(Phdr) & segment) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(info->dlpi_addr + segment.p_vaddr);
  const size_t size = segment.p_memsz;
  const size_t align = segment.p_align == 8 ? 8 : 4;
  auto aligned = [align](size_t n) { return (n + align - 1) & ~(align - 1); };
  for (size_t pos = 0; pos + sizeof(ElfW(Nhdr)) <= size;) {
    ElfW(Nhdr) note;
    std::memcpy(&note, bytes + pos, sizeof note);
    const size_t nameAt = pos + sizeof note;
    const size_t descAt = nameAt + aligned(note.n_namesz);
    // Comparing against size - descAt keeps a huge n_descsz from overflowing. A note running past
    // the segment ends the walk.
    if (descAt > size || note.n_descsz > size - descAt) break;
    if (note.n_type == kNoteType && note.n_namesz == sizeof kNoteName &&
        std::memcmp(bytes + nameAt, kNoteName, sizeof kNoteName) == 0) {
      return {bytes + descAt, note.n_descsz};
    }
    pos = descAt + aligned(note.n_descsz);
  }
  return {};
}

// Returning 1 stops dl_iterate_phdr at the first object whose base matches, even when it has no
// note. Returning 0 moves on, and a null module stops at the first object reported.
int VisitObject(dl_phdr_info* info, size_t, void* data) {
  auto* search = static_cast<Search*>(data);
  // A null module is the program, which the loader reports first.
  if (search->module != 0 && LoadBase(info) != search->module) return 0;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    if (info->dlpi_phdr[i].p_type != PT_NOTE) continue;
    search->found = ResourceNote(info, info->dlpi_phdr[i]);
    if (!search->found.empty()) break;
  }
  return 1;
}

// ASCII letters only; every other unit is compared exactly.
char16_t Upper(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; }

bool SameText(const std::u16string& a, const std::u16string& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char16_t x, char16_t y) { return Upper(x) == Upper(y); });
}

// A type or name field of an entry header: 0xFFFF and a number, or a text.
ResourceName ReadName(ResourceReader& in) {
  // The probe copy peeks at the first unit without moving `in`. 0xFFFF means a number follows, for
  // 4 bytes in all; otherwise the field is NUL-terminated text.
  ResourceName name;
  ResourceReader probe = in;
  if (probe.U16() == 0xFFFF) {
    in.Skip(2);
    name.ordinal = in.U16();
  } else {
    name.text = in.Text();
  }
  return name;
}

// A wanted text matches a text entry without regard to ASCII case and ignores ordinals. A wanted
// number matches only a numbered entry with the same number.
bool Matches(const ResourceName& have, const ResourceName& want) {
  if (!want.text.empty()) return SameText(have.text, want.text);
  return have.text.empty() && have.ordinal == want.ordinal;
}

}  // namespace

// IS_INTRESOURCE values carry a number in the pointer; otherwise each wchar_t is cast to one
// char16_t unit.
ResourceName ResourceName::From(LPCWSTR name) {
  ResourceName out;
  if (IS_INTRESOURCE(name)) {
    out.ordinal = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(name));
    return out;
  }
  for (const wchar_t* p = name; *p; ++p) out.text.push_back(static_cast<char16_t>(*p));
  return out;
}

// Every read returns 0 on failure; the failure is sticky because Need checks ok_ first.
uint8_t ResourceReader::U8() { return Need(1) ? bytes_[pos_++] : 0; }

uint16_t ResourceReader::U16() {
  if (!Need(2)) return 0;
  const uint16_t v = static_cast<uint16_t>(bytes_[pos_] | bytes_[pos_ + 1] << 8);
  pos_ += 2;
  return v;
}

// Low half first. If the second read fails, the value keeps its low half but ok() turns false.
uint32_t ResourceReader::U32() {
  const uint32_t low = U16();
  return low | static_cast<uint32_t>(U16()) << 16;
}

std::u16string ResourceReader::Text() {
  std::u16string text;
  for (;;) {
    const char16_t c = U16();
    // Stops at NUL or at the end of the bytes. Text cut off at the end is returned in part, with
    // ok() false.
    if (!ok_ || c == 0) return text;
    text.push_back(c);
  }
}

std::u16string ResourceReader::Units(size_t count) {
  std::u16string text;
  // The whole length is checked up front, so either all units are read or none are.
  if (!Need(count * 2)) return text;
  for (size_t i = 0; i < count; ++i) text.push_back(U16());
  return text;
}

void ResourceReader::Skip(size_t count) {
  if (Need(count)) pos_ += count;
}

void ResourceReader::AlignTo(size_t alignment) {
  // Pads to the next multiple: at 6 with alignment 4 the pad is 2, reaching 8, and at 8 the pad is
  // 0.
  const size_t pad = (alignment - pos_ % alignment) % alignment;
  // Trailing padding may be cut off at the very end.
  pos_ = std::min(pos_ + pad, bytes_.size());
}

// Comparing with what remains, rather than pos_ + count, cannot overflow.
bool ResourceReader::Need(size_t count) {
  if (ok_ && count <= bytes_.size() - pos_) return true;
  ok_ = false;
  return false;
}

std::optional<std::span<const uint8_t>> FindModuleResource(HMODULE module, uint16_t type,
                                                           const ResourceName& name) {
  Search search{reinterpret_cast<uintptr_t>(module), {}};
  dl_iterate_phdr(VisitObject, &search);
  // An empty image, from no matching object or no note, skips the loop and gives nothing.
  const std::span<const uint8_t> image = search.found;
  // Entries: data size, header size, type, name, then the data, each DWORD aligned.
  for (size_t at = 0; at + 8 <= image.size();) {
    ResourceReader header(image.subspan(at));
    const uint32_t dataSize = header.U32();
    const uint32_t headerSize = header.U32();
    // The sizes are checked against what remains by subtraction, so huge values cannot overflow;
    // the first malformed entry ends the search.
    if (headerSize < 8 || headerSize > image.size() - at ||
        dataSize > image.size() - at - headerSize)
      break;
    ResourceReader fields(image.subspan(at + 8, headerSize - 8));
    const ResourceName entryType = ReadName(fields);
    const ResourceName entryName = ReadName(fields);
    // The type is always matched as a number. An entry whose fields are cut short is skipped, and
    // the first match wins whatever its language.
    if (fields.ok() && Matches(entryType, ResourceName{type, {}}) && Matches(entryName, name))
      return image.subspan(at + headerSize, dataSize);
    at += headerSize + dataSize;
    // The next entry starts on a DWORD boundary: at 0, a 32-byte header and 10 data bytes give 42,
    // rounded to 44.
    at = (at + 3) & ~size_t{3};
  }
  return std::nullopt;
}

}  // namespace winhost
