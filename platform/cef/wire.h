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

std::string Encode(const Wire& wire);

// Collects records from a stream; a malformed or oversized record ends the stream.
class WireReader {
 public:
  // Reads what `fd` has; false at end of stream, on an error or on a malformed record.
  bool ReadFrom(int fd, std::vector<Wire>& out);

 private:
  std::string buffer_;
};

// Writes all of `bytes`; false when the peer is gone.
bool WriteAll(int fd, std::string_view bytes);

}  // namespace cefhost
