#pragma once
// The pipe protocol between the browser process and a renderer: length-prefixed records.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cef_values.h"

namespace cefhost {

enum class Kind : uint8_t {
  // browser to renderer
  Load = 1,            // name: url, text: html
  ProcessMessage = 2,  // frame, name, args (both directions)
  RunScript = 3,       // frame, request, text: script
  ReloadFrame = 4,     // frame, request
  FrameContent = 5,    // frame, name: url, text: html, request: error code (0: loaded)
  // renderer to browser
  FrameCreated = 20,   // frame, request: parent frame (0: none), name: url, text: frame name
  Title = 21,          // text
  LoadDone = 22,       // request: http status
  ScriptResult = 23,   // request, name: "ok" or "error", text: result
  FetchFrame = 24,     // frame, name: url
};

struct Wire {
  Kind kind = Kind::Load;
  int64_t frame = 0;
  int64_t request = 0;
  std::string name;
  std::string text;
  CefRefPtr<CefListValue> args;  // ProcessMessage only
};

// The largest record each side takes: the browser process takes little from a renderer it cannot
// trust; a renderer takes a whole page (kMaxPageBytes) and its address.
constexpr size_t kMaxRecordToBrowser = 4u << 20;
constexpr size_t kMaxRecordToRenderer = 16u << 20;

// Browsers keep at most this many characters of a page's title.
constexpr size_t kMaxTitleChars = 4096;
// `utf8` cut after `chars` characters.
std::string CutToCharacters(std::string utf8, size_t chars);

std::string Encode(const Wire& wire);

// Collects records from a stream; a malformed record, or one over `limit`, ends the stream.
class WireReader {
 public:
  explicit WireReader(size_t limit) : limit_(limit) {}
  // Reads what `fd` has; false at end of stream, on an error or on a malformed record.
  bool ReadFrom(int fd, std::vector<Wire>& out);

 private:
  const size_t limit_;
  std::string buffer_;
};

// Writes all of `bytes`; false when the peer is gone.
bool WriteAll(int fd, std::string_view bytes);

}  // namespace cefhost
