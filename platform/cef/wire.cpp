// Encoding and reading of the browser-renderer records.
#include "wire.h"

#include <errno.h>
#include <unistd.h>

#include <cstring>

namespace cefhost {
namespace {

// Integers are written little-endian: 0x01020304 becomes the bytes 04 03 02 01.
void PutU32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}
void PutI64(std::string& s, int64_t v) {
  const auto u = static_cast<uint64_t>(v);
  for (int i = 0; i < 8; ++i) s.push_back(static_cast<char>((u >> (8 * i)) & 0xff));
}
void PutBytes(std::string& s, std::string_view b) {
  PutU32(s, static_cast<uint32_t>(b.size()));
  s.append(b);
}
// A character count, not a byte count, comes first; each character then takes 4 bytes whatever the
// width of wchar_t.
void PutWide(std::string& s, const std::wstring& w) {
  PutU32(s, static_cast<uint32_t>(w.size()));
  for (wchar_t c : w) PutU32(s, static_cast<uint32_t>(c));
}

class Cursor {
 public:
  explicit Cursor(std::string_view d) : d_(d) {}
  // Each read checks the remaining length first and consumes nothing when it fails.
  bool U8(uint8_t& v) {
    if (d_.size() < 1) return false;
    v = static_cast<uint8_t>(d_[0]);
    d_.remove_prefix(1);
    return true;
  }
  bool U32(uint32_t& v) {
    if (d_.size() < 4) return false;
    v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<uint8_t>(d_[i])) << (8 * i);
    d_.remove_prefix(4);
    return true;
  }
  bool I64(int64_t& v) {
    if (d_.size() < 8) return false;
    uint64_t u = 0;
    for (int i = 0; i < 8; ++i) u |= static_cast<uint64_t>(static_cast<uint8_t>(d_[i])) << (8 * i);
    v = static_cast<int64_t>(u);
    d_.remove_prefix(8);
    return true;
  }
  bool Bytes(std::string& v) {
    uint32_t n = 0;
    if (!U32(n) || d_.size() < n) return false;
    v.assign(d_.substr(0, n));
    d_.remove_prefix(n);
    return true;
  }
  bool Wide(std::wstring& v) {
    uint32_t n = 0;
    // Compares against the remaining length divided by 4 rather than n times 4, so a huge count
    // cannot overflow. Passing the check means the U32 reads below always succeed.
    if (!U32(n) || d_.size() / 4 < n) return false;
    v.resize(n);
    for (auto& c : v) {
      uint32_t u = 0;
      U32(u);
      c = static_cast<wchar_t>(u);
    }
    return true;
  }
  bool Done() const { return d_.empty(); }

 private:
  std::string_view d_;
};

// A body is a kind byte, frame and request as 64-bit integers, name and text as length-prefixed
// bytes, an entry count, then a type byte and payload per entry. Any short field, unknown type or
// trailing byte rejects the record.
bool Decode(std::string_view body, Wire& w) {
  Cursor c(body);
  uint8_t kind = 0;
  uint32_t count = 0;
  if (!c.U8(kind) || !c.I64(w.frame) || !c.I64(w.request) || !c.Bytes(w.name) || !c.Bytes(w.text) ||
      !c.U32(count))
    return false;
  w.kind = static_cast<Kind>(kind);
  w.args = CefListValue::Create();
  auto& entries = w.args->entries();
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t type = 0;
    if (!c.U8(type)) return false;
    switch (type) {
      case 0: entries.emplace_back(std::monostate{}); break;
      case 1: {
        uint8_t b = 0;
        if (!c.U8(b)) return false;
        entries.emplace_back(b != 0);
        break;
      }
      case 2: {
        uint32_t v = 0;
        if (!c.U32(v)) return false;
        // The 32 bits are read back as signed, so 0xFFFFFFFF gives -1.
        entries.emplace_back(static_cast<int>(static_cast<int32_t>(v)));
        break;
      }
      case 3: {
        int64_t bits = 0;
        if (!c.I64(bits)) return false;
        double d;
        // The double's bit pattern travels as a 64-bit integer.
        std::memcpy(&d, &bits, sizeof d);
        entries.emplace_back(d);
        break;
      }
      case 4: {
        std::wstring s;
        if (!c.Wide(s)) return false;
        entries.emplace_back(std::move(s));
        break;
      }
      default: return false;
    }
  }
  return c.Done();
}

}  // namespace

// Cuts only at a lead byte, skipping continuation bytes (10xxxxxx): "héllo" cut to 2 characters
// keeps "hé", 3 bytes. Text with no more than `chars` characters is returned whole.
std::string CutToCharacters(std::string utf8, size_t chars) {
  size_t seen = 0;
  for (size_t i = 0; i < utf8.size(); ++i) {
    if ((static_cast<unsigned char>(utf8[i]) & 0xC0) == 0x80) continue;  // inside a character
    if (seen++ == chars) {
      utf8.resize(i);
      break;
    }
  }
  return utf8;
}

std::string Encode(const Wire& w) {
  std::string body;
  body.push_back(static_cast<char>(w.kind));
  PutI64(body, w.frame);
  PutI64(body, w.request);
  PutBytes(body, w.name);
  PutBytes(body, w.text);
  const size_t n = w.args ? w.args->GetSize() : 0;
  PutU32(body, static_cast<uint32_t>(n));
  for (size_t i = 0; i < n; ++i) {
    const auto& e = w.args->entries()[i];
    // The type byte is the variant index, matching Decode's cases 0 to 4; null entries write no
    // payload.
    body.push_back(static_cast<char>(e.index()));
    if (const auto* b = std::get_if<bool>(&e)) body.push_back(*b ? 1 : 0);
    else if (const auto* v = std::get_if<int>(&e)) PutU32(body, static_cast<uint32_t>(*v));
    else if (const auto* d = std::get_if<double>(&e)) {
      int64_t bits;
      std::memcpy(&bits, d, sizeof bits);
      PutI64(body, bits);
    } else if (const auto* s = std::get_if<std::wstring>(&e)) PutWide(body, *s);
  }
  std::string record;
  // Each record is a 4-byte body length followed by the body.
  PutU32(record, static_cast<uint32_t>(body.size()));
  return record + body;
}

// Does one read per call and returns false on end of stream, a read error, an oversized length or
// a bad record. Complete records are appended to `out`, and a partial tail stays in buffer_ for
// the next call.
bool WireReader::ReadFrom(int fd, std::vector<Wire>& out) {
  char chunk[65536];
  ssize_t n;
  do {
    n = read(fd, chunk, sizeof chunk);
  } while (n < 0 && errno == EINTR);
  if (n <= 0) return false;
  buffer_.append(chunk, static_cast<size_t>(n));
  size_t pos = 0;
  while (buffer_.size() - pos >= 4) {
    uint32_t len = 0;
    for (int i = 0; i < 4; ++i)
      len |= static_cast<uint32_t>(static_cast<uint8_t>(buffer_[pos + i])) << (8 * i);
    // Checked before waiting for the body, so an announced length over limit_ fails at once
    // instead of buffering toward it.
    if (len > limit_) return false;
    // A header announcing 10 bytes with only 6 arrived stops here; those bytes stay buffered.
    if (buffer_.size() - pos - 4 < len) break;
    Wire w;
    if (!Decode(std::string_view(buffer_).substr(pos + 4, len), w)) return false;
    out.push_back(std::move(w));
    pos += 4 + len;
  }
  buffer_.erase(0, pos);
  return true;
}

// Retries on EINTR and continues after partial writes; a write of 0 bytes counts as failure.
bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

}  // namespace cefhost
