// Page loads within their limits: a page too large fails without being read whole, and a page
// that drips its bytes fails at the load's deadline (the sum of the time-outs, here 10 s).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "browser_fixture.h"

namespace {

using testsupport::kWaitMs;

// Before anything reads the settings. Reads time out after 1 s, well past a drip's 200 ms; the
// write time-out, which a page load never meets, widens the deadline so that a sanitized build on
// a busy machine still reads a too-large page up to its limit in time.
const bool kShortTimeouts = [] {
  setenv("OSTRIVEL_CONNECT_TIMEOUT", "1", 1);
  setenv("OSTRIVEL_READ_TIMEOUT", "1", 1);
  setenv("OSTRIVEL_WRITE_TIMEOUT", "8", 1);
  return true;
}();

constexpr size_t kMiB = 1u << 20;

class LoadLimits : public testsupport::BrowserTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kShortTimeouts);
    BrowserTest::SetUp();
  }
  // Opens a browser on `url` and waits until its load has ended; its events.
  std::vector<std::string> Load(const std::string& url) {
    const int before = client->CreatedCount();
    EXPECT_TRUE(CefBrowserHost::CreateBrowser(CefWindowInfo(), client, url, CefBrowserSettings(), nullptr, nullptr));
    EXPECT_TRUE(client->WaitFor([&] { return client->CreatedCountLocked() > before; }));
    EXPECT_EQ(1, CefHost_WaitForLoads(client->LastCreatedId(), 1, kWaitMs));
    return client->Events();
  }
  static bool Has(const std::vector<std::string>& events, const std::string& event) {
    return std::find(events.begin(), events.end(), event) != events.end();
  }
};

TEST_F(LoadLimits, APageTooLargeFailsItsLoadWithoutBeingReadWhole) {
  const struct {
    const char* what;
    size_t bytes;
    bool declared;  // Content-Length sent, else chunked
    bool loads;
  } cases[] = {
      {"1 MB", 1 * kMiB, true, true},
      {"100 MB, chunked", 100 * kMiB, false, false},
      {"400 MB, its length declared", 400 * kMiB, true, false},
  };
  const std::string block(64 * 1024, 'x');
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::atomic<size_t> sent{0};
    testsupport::ServiceStandIn server(&testsupport::ProcessCa());
    server.SetHandler([&](const httplib::Request&, httplib::Response& res) {
      const auto provide = [&](httplib::DataSink& sink, size_t length) {
        const size_t n = std::min(length, block.size());
        if (!sink.write(block.data(), n)) return false;
        sent += n;
        return true;
      };
      if (c.declared) {
        res.set_content_provider(c.bytes, "text/html", [&, provide](size_t, size_t length, httplib::DataSink& sink) {
          return provide(sink, length);
        });
      } else {
        res.set_chunked_content_provider("text/html", [&, provide](size_t offset, httplib::DataSink& sink) {
          if (offset >= c.bytes) {
            sink.done();
            return true;
          }
          return provide(sink, c.bytes - offset);
        });
      }
      return true;
    });
    const long long peakBefore = testsupport::PeakResidentKb();
    const auto events = Load("https://" + server.host() + "/big");
    EXPECT_EQ(!c.loads, Has(events, "error:-8:ERR_FILE_TOO_BIG"));
    if (!c.loads) {
      // The load stopped reading soon after the limit: the server could not send much more.
      EXPECT_LT(sent.load(), 40 * kMiB);
      if (!testsupport::kSanitized) {
        EXPECT_LT(testsupport::PeakResidentKb() - peakBefore, 64 * 1024);
      }
    }
    EXPECT_TRUE(testsupport::CloseBrowsersOf(*client));
  }
}

TEST_F(LoadLimits, APageThatDripsFailsAtTheLoadsDeadline) {
  std::atomic<bool> dripping{true};
  testsupport::ServiceStandIn server(&testsupport::ProcessCa());
  server.SetHandler([&](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("text/html", [&](size_t, httplib::DataSink& sink) {
      if (!dripping) {
        sink.done();
        return true;
      }
      // A byte well within each read's time-out, for ever: only the load's deadline ends it.
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      return sink.write("<", 1);
    });
    return true;
  });
  const auto events = Load("https://" + server.host() + "/drip");
  dripping = false;
  EXPECT_TRUE(Has(events, "error:-7:ERR_TIMED_OUT"));
}

}  // namespace
