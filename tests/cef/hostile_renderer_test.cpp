// The browser process bounds what a renderer can make it do: frames beyond what a page may have,
// titles beyond what browsers keep, a record beyond what it takes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "browser_fixture.h"

namespace {

using testsupport::kWaitMs;

TEST(HostileRenderer, TheBrowserProcessBoundsWhatItsRendererMakesItDo) {
  CefSettings settings;
  settings.no_sandbox = 1;
  settings.multi_threaded_message_loop = 1;
  CefString(&settings.browser_subprocess_path) = HOSTILE_RENDERER;
  ASSERT_TRUE(CefInitialize(CefMainArgs(), settings, nullptr, nullptr));
  const long long peakBefore = testsupport::PeakResidentKb();
  CefRefPtr<testsupport::RecordingClient> client = new testsupport::RecordingClient();
  // No page is needed: the renderer speaks on its own.
  ASSERT_TRUE(CefBrowserHost::CreateBrowser(CefWindowInfo(), client, "https://127.0.0.1:1/", CefBrowserSettings(),
                                            nullptr, nullptr));
  ASSERT_TRUE(client->WaitFor([&] {
    for (const auto& e : client->EventsLocked())
      if (e.rfind("title:", 0) == 0) return true;
    return false;
  }));
  const int b = client->LastCreatedId();
  std::string title;
  for (const auto& e : client->Events())
    if (e.rfind("title:", 0) == 0) title = e.substr(6);
  EXPECT_EQ(std::string(4096, 'x'), title);
  // The main frame and the first 999 the renderer announced.
  EXPECT_EQ(1000, CefHost_ListFrames(b, nullptr, 0));
  const auto messages = client->Messages();
  ASSERT_EQ(1u, messages.size());
  EXPECT_EQ("kept", messages[0].name);
  // The oversized record ended the renderer; its length alone was read.
  EXPECT_EQ(1, client->WaitFor([&] { return CefHost_RendererPid(b) == -1; }));
  if (!testsupport::kSanitized) {
    EXPECT_LT(testsupport::PeakResidentKb() - peakBefore, 128 * 1024);
  }
  EXPECT_TRUE(testsupport::CloseBrowsersOf(*client));
}

}  // namespace
