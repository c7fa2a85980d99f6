// A renderer program that does not play by the rules, started by the browser in place of the
// helper: it announces 300,000 frames, a message from a kept frame and from one past the limit, a
// 3 MB title, then a record claiming 60 MB; it then waits for the end of its input.
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "wire.h"

using cefhost::Kind;
using cefhost::Wire;

namespace {

constexpr int kToBrowser = 4, kFromBrowser = 3;

void Send(const Wire& w) { cefhost::WriteAll(kToBrowser, cefhost::Encode(w)); }

}  // namespace

int main(int argc, char** argv) {
  long long browser = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--renderer-client-id=", 0) == 0) browser = std::atoll(arg.c_str() + 21);
  }
  if (browser <= 0) return 1;
  const auto frameId = [browser](long long n) { return (browser << 32) | (n + 1); };
  constexpr long long kFrames = 300000;
  for (long long n = 1; n <= kFrames; ++n) {
    Wire w;
    w.kind = Kind::FrameCreated;
    w.frame = frameId(n);
    w.name = "https://127.0.0.1:1/frame/" + std::to_string(n);
    Send(w);
  }
  for (const auto& [n, name] : {std::pair{1LL, "kept"}, std::pair{kFrames, "dropped"}}) {
    Wire w;
    w.kind = Kind::ProcessMessage;
    w.frame = frameId(n);
    w.name = name;
    w.args = CefListValue::Create();
    Send(w);
  }
  Wire title;
  title.kind = Kind::Title;
  title.text.assign(3u << 20, 'x');
  Send(title);
  // A record far larger than the browser takes: only its length goes out.
  const unsigned char huge[4] = {0x00, 0x00, 0xC0, 0x03};  // 60 MB, little-endian
  cefhost::WriteAll(kToBrowser, std::string_view(reinterpret_cast<const char*>(huge), 4));
  char buffer[4096];
  while (read(kFromBrowser, buffer, sizeof buffer) > 0) {
  }
  return 0;
}
