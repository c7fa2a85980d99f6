// The service-client library against a service that misbehaves: redirects
// elsewhere, echoed secrets, dripping replies, odd cookie files, and the URL
// opener that must neither be waited for nor inherit the host's descriptors.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <memory>
#include <mutex>
#include <thread>

#include "common_fixture.h"
#include "ostrivel_common_exports.h"

namespace testsupport {
namespace {

class HostileService : public CommonLibTest {
 protected:
  // Asks on environment 0, the production host, for object a in stream s, and returns the reply
  // text already freed.
  std::string Diff() {
    return Take(Export<decltype(GetDiffFromServer)>("GetDiffFromServer")(0, "s", "a"));
  }
  size_t RequestCount() {
    size_t n = 0;
    for (Host h : {Host::Production, Host::Beta, Host::Test}) n += service(h).Requests().size();
    return n;
  }
};

TEST_F(HostileService, RedirectsStayWithTheService) {
  const std::string self = service().host();
  const std::string port = std::to_string(service().port());
  struct Case {
    const char* name;
    int status;
    std::string location;
    bool followed;
  } cases[] = {
      {"path of its own", 307, "/moved?x=1", true},
      {"same https host and port", 308, "https://" + self + "/moved", true},
      {"same host, other case", 302, "HTTPS://127.0.0.1:" + port + "/moved", true},
      {"see other", 303, "/moved", true},
      {"another port", 307, "https://" + service(Host::Beta).host() + "/moved", false},
      {"plain HTTP", 307, "http://" + self + "/moved", false},
      {"another host", 307, "https://localhost:" + port + "/moved", false},
      {"user information", 307, "https://evil@" + self + "/moved", false},
      {"scheme-relative", 307, "//" + service(Host::Beta).host() + "/moved", false},
  };
  for (const auto& c : cases) {
    ServiceWorld::Get().ResetAll();
    Reply redirect{c.status, "", "text/plain", c.location};
    service().Script("POST", "/ostrivel/api/diff", {redirect});
    // A 303 is expected to become a GET and the other statuses to repeat the POST, so /moved
    // answers only to the method each should use.
    service().Script(c.status == 303 ? "GET" : "POST", "/moved", {{200, "{\"moved\":true}"}});
    service(Host::Beta).Script("POST", "/moved", {{200, "{\"moved\":true}"}});
    // A redirect that is not followed ends as Error: 0 rather than handing back the redirect
    // reply.
    EXPECT_EQ(Diff(), c.followed ? "{\"moved\":true}" : "Error: 0") << c.name;
    EXPECT_TRUE(service(Host::Beta).Requests().empty()) << c.name;
    const auto moved = service().RequestsTo("/moved");
    ASSERT_EQ(moved.size(), c.followed ? 1u : 0u) << c.name;
    // Only redirects that repeat the POST are checked for the session cookie and the original body
    // with object a.
    if (c.followed && c.status != 303) {
      EXPECT_EQ(moved[0].Header("Cookie"), kCookie) << c.name;
      EXPECT_EQ(moved[0].body, "{\"objects\":[\"a\"]}") << c.name;
    }
  }
  // A loop ends as a failed request.
  ServiceWorld::Get().ResetAll();
  // The Location points back at the same path, so following it never ends; the expectation is a
  // plain failed request.
  service().Script("POST", "/ostrivel/api/diff", {{307, "", "text/plain", "/ostrivel/api/diff"}});
  EXPECT_EQ(Diff(), "Error: 0");
}

// The cookie file now holds two cookies, and the service echoes both the whole cookie header and
// the session value.
TEST_F(HostileService, EchoedCookieDoesNotComeBack) {
  tree->WriteCookieFile(CookieRecord("sid", "s3cr3t-session", ".ostrivel.example") +
                        CookieRecord("short", "v1", ".ostrivel.example"));
  service().Script("POST", "/ostrivel/api/diff",
                   {{200, R"({"cookie":"sid=s3cr3t-session;short=v1;","sid":"s3cr3t-session"})"}});
  const std::string text = Diff();
  // Each echoed value that matches the sent cookie header or a cookie value comes back as ***.
  EXPECT_EQ(text, R"({"cookie":"***","sid":"***"})");
  service().Script("POST", "/ostrivel/graphql", {{200, R"({"data":"short=v1 s3cr3t-session"})"}});
  const std::string streams = Take(Export<decltype(GetUserStreams)>("GetUserStreams")(0, 1));
  // For the GraphQL reply only the absence of either value is checked.
  EXPECT_EQ(streams.find("s3cr3t"), std::string::npos) << streams;
  EXPECT_EQ(streams.find("short=v1"), std::string::npos) << streams;
}

TEST_F(HostileService, ControlCharactersInTheCookieSendNothing) {
  // CR, a C0 control, DEL and TAB inside the value: each must stop both exports before anything is
  // sent.
  for (const std::string value : {"a\rb", "a\x01" "b", "a\x7f" "b", "a\tb"}) {
    ServiceWorld::Get().ResetAll();
    tree->WriteCookieFile(CookieRecord("sid", value, ".ostrivel.example"));
    EXPECT_EQ(Diff(), "Error: 0");
    EXPECT_EQ(Take(Export<decltype(GetUserStreams)>("GetUserStreams")(0, 1)), "");
    EXPECT_EQ(RequestCount(), 0u);
  }
}

// One byte every 100 ms keeps each read well within its time-out; the whole
// request has connect + read + write (8 s here) and no more: the client cuts
// the reply a minute before its end.
TEST_F(HostileService, DrippingReplyEndsAtTheDeadline) {
  // Only the reloaded copy reads these time-outs; ReloadWith then puts back the world's settings
  // of 60, 120 and 60 seconds.
  ReloadWith({{"OSTRIVEL_CONNECT_TIMEOUT", "5"}, {"OSTRIVEL_READ_TIMEOUT", "2"},
              {"OSTRIVEL_WRITE_TIMEOUT", "1"}});
  // Shared with the server thread through a shared_ptr captured by value, so it outlives the test
  // body if the provider runs later.
  struct Drip {
    std::mutex mutex;
    std::condition_variable changed;
    bool cut = false;
  };
  const auto drip = std::make_shared<Drip>();
  service().SetHandler([drip](const httplib::Request&, httplib::Response& res) {
    res.set_content_provider("application/json", [drip](size_t offset, httplib::DataSink& sink) {
      // 700 calls of one byte at 100 ms each give the 70 s of the whole reply.
      if (offset >= 700) return false;  // the whole reply: 70 s
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      // A failed write means the client has closed the connection; that is recorded as the cut and
      // the waiting test thread woken.
      if (sink.write(offset == 0 ? "[" : " ", 1)) return true;
      std::lock_guard lock(drip->mutex);
      drip->cut = true;
      drip->changed.notify_all();
      return false;
    });
    return true;
  });
  EXPECT_EQ(Diff(), "Error: 0");
  EXPECT_EQ(service().RequestsTo("/ostrivel/api/diff").size(), 1u);
  std::unique_lock lock(drip->mutex);
  // Two minutes is well past the 8 s deadline and well short of the 70 s reply.
  EXPECT_TRUE(drip->changed.wait_for(lock, std::chrono::minutes(2), [&] { return drip->cut; }))
      << "the client did not go before the end of the reply";
}

TEST_F(HostileService, CookieFileThatIsNoRegularFileIsNotRead) {
  const fs::path file = tree->CookieFile();
  // A FIFO, a symbolic link to an endless device and a directory take the cookie file's place in
  // turn.
  const std::function<void()> makers[] = {
      [&] { ASSERT_EQ(mkfifo(file.c_str(), 0600), 0); },
      [&] { fs::create_symlink("/dev/zero", file); },
      [&] { fs::create_directory(file); },
  };
  for (const auto& make : makers) {
    fs::remove_all(file);
    fs::create_directories(file.parent_path());
    make();
    testing::internal::CaptureStdout();
    // Each is expected to be reported exactly as a missing cookie file, with the message on
    // stdout.
    EXPECT_EQ(Diff(), "Error: Lost Cookies");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "cookie file not found, 请先登录\n");
  }
  // No case may have reached any host.
  fs::remove_all(file);
  EXPECT_EQ(RequestCount(), 0u);
}

// The world's opener lists its descriptors, then waits while "hold-opener" exists.
TEST_F(HostileService, OpenerRunsOnItsOwnWithoutTheHostsDescriptors) {
  const fs::path dir = ServiceWorld::Get().dir();
  // While this file exists the opener script blocks, so the export can only return below if it
  // does not wait for the opener.
  std::ofstream(dir / "hold-opener").flush();
  // A descriptor of the host without close-on-exec.
  const int leaked = dup2(open("/dev/null", O_RDONLY), 200);
  ASSERT_EQ(leaked, 200);
  Export<decltype(OpenBrowser)>("OpenBrowser")(0, 1, "rd", 1, 2);
  // Returned while the opener still waits.
  close(leaked);
  // Releasing the opener lets it record its URL; OpenedUrls waits up to 60 s for that line.
  fs::remove(dir / "hold-opener");
  ASSERT_EQ(ServiceWorld::Get().OpenedUrls(1).size(), 1u);
  std::ifstream in(dir / "opener-fds.txt");
  std::vector<std::string> open;
  // The file holds the names of the opener's open descriptors, one word each, as listed from
  // /proc.
  for (std::string fd; in >> fd;) open.push_back(fd);
  EXPECT_FALSE(open.empty());
  // The listing must not include 200.
  EXPECT_EQ(std::count(open.begin(), open.end(), "200"), 0);
}

}  // namespace
}  // namespace testsupport
