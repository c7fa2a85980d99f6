// The page message protocol of max_ostrivel_webprocess, driven by page script in real renderers.
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "bpy_tree.h"
#include "browser_fixture.h"

namespace {

using testsupport::BrowserTest;
using testsupport::ReceivedMessage;

class PageProtocol : public BrowserTest {
 protected:
  // Waits until `count` messages have arrived.
  bool WaitMessages(size_t count) {
    // Waits for at least `count` messages, so callers that need an exact count check the size
    // again afterwards.
    return client->WaitFor([&] { return client->MessagesLocked().size() >= count; });
  }
  // Returns the frame's current text, which is "Idle" before any message, "Processing" after one,
  // and the answer's text after an answer.
  std::string LastError(int b, long long frame) { return Run(b, frame, "HandleEventFuncGetLastError()"); }
};

TEST_F(PageProtocol, IdleFirstThenProcessingUntilTheAnswerSetsTheText) {
  const int b = Open("<html><body><script>var first = HandleEventFuncGetLastError();</script></body></html>");
  const long long main = Frames(b).at(0);
  EXPECT_EQ("Idle", Run(b, main, "first"));
  // HandleEventFunc returns nothing to the page, and its first argument becomes the message name.
  EXPECT_EQ("undefined", Run(b, main, "String(HandleEventFunc('a', 'b', 'c'))"));
  ASSERT_TRUE(WaitMessages(1));
  const ReceivedMessage m = client->Messages()[0];
  EXPECT_EQ("a", m.name);
  EXPECT_EQ((std::vector<std::string>{"b", "c"}), m.args);
  EXPECT_EQ(main, m.frame);
  EXPECT_EQ("Processing", LastError(b, main));

  const struct {
    std::vector<std::string> answer;
    const char* text;
  } answers[] = {{{"x", "y"}, "xy"}, {{}, ""}, {{"kept"}, "kept"}, {{""}, ""}};
  for (const auto& a : answers) {
    client->Answer(0, "setLastError", a.answer);
    EXPECT_EQ(a.text, LastError(b, main));
  }
}

TEST_F(PageProtocol, ArgumentsBecomeStringsAndUnnamedCallsSendNothing) {
  const int b = Open("<html><body>no script</body></html>");
  const long long main = Frames(b).at(0);
  const struct {
    const char* call;
    bool sent;
    const char* name;
    std::vector<std::string> args;
  } cases[] = {
      {"HandleEventFunc('a', 5, 'c')", true, "a", {"", "c"}},
      {"HandleEventFunc('a')", true, "a", {}},
      {"HandleEventFunc('a', {k: 1}, null, true, undefined)", true, "a", {"", "", "", ""}},
      {"HandleEventFunc('n\\u00e4me', '\\u767b\\u5f55')", true, "n\xc3\xa4me", {"\xe7\x99\xbb\xe5\xbd\x95"}},
      {"HandleEventFunc()", false, "", {}},
      {"HandleEventFunc('')", false, "", {}},
      {"HandleEventFunc(5, 'x')", false, "", {}},
      {"HandleEventFunc(null)", false, "", {}},
  };
  size_t expected = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.call);
    const std::string before = LastError(b, main);
    EXPECT_EQ("undefined", Run(b, main, std::string("String(") + c.call + ")"));
    if (!c.sent) {
      // A call that sends nothing must also leave the text unchanged.
      EXPECT_EQ(before, LastError(b, main));
    }
    // A sentinel after each call shows what (if anything) the call sent before it.
    Run(b, main, "HandleEventFunc('sentinel')");
    // A sent call adds two messages and an unsent one adds one. After the first two cases expected
    // is 4, and after the fifth it is 7.
    expected += c.sent ? 2 : 1;
    ASSERT_TRUE(WaitMessages(expected));
    const auto messages = client->Messages();
    ASSERT_EQ(expected, messages.size());
    EXPECT_EQ("sentinel", messages.back().name);
    if (c.sent) {
      // The message just before the sentinel is the one this call sent.
      const auto& m = messages[expected - 2];
      EXPECT_EQ(c.name, m.name);
      EXPECT_EQ(c.args, m.args);
      for (auto t : m.types) EXPECT_EQ(VTYPE_STRING, t);
    }
  }
}

TEST_F(PageProtocol, MainFrameAndIframeKeepSeparateTexts) {
  const int b = Open(
      "<html><body><script>var where = 'main';</script>"
      "<iframe srcdoc=\"<script>var where = 'inner';</script>\"></iframe></body></html>");
  const auto frames = Frames(b);
  ASSERT_EQ(2u, frames.size());
  EXPECT_NE(frames[0], frames[1]);
  // Each frame runs its own script context, so the iframe's variable shadows nothing in the main
  // frame.
  EXPECT_EQ("inner", Run(b, frames[1], "where"));
  Run(b, frames[1], "HandleEventFunc('from-inner', 'i')");
  ASSERT_TRUE(WaitMessages(1));
  EXPECT_EQ(frames[1], client->Messages()[0].frame);
  client->Answer(0, "setLastError", {"z"});
  EXPECT_EQ("z", LastError(b, frames[1]));
  // The answer went to the iframe that sent the message, so the main frame still reads "Idle".
  EXPECT_EQ("Idle", LastError(b, frames[0]));
}

TEST_F(PageProtocol, AReloadKeepsTheTextInANewContext) {
  const int b = Open("<html><body><script>var loaded = (window.loaded || 0) + 1;</script></body></html>");
  const long long main = Frames(b).at(0);
  // The marker is set in the old context, so after the reload it shows whether the context was
  // replaced.
  Run(b, main, "window.marker = 'old context'; HandleEventFunc('m')");
  ASSERT_TRUE(WaitMessages(1));
  client->Answer(0, "setLastError", {"before reload"});
  EXPECT_EQ("before reload", LastError(b, main));
  // Reloads the main frame and waits up to kWaitMs for it to finish loading, expecting 1.
  ASSERT_EQ(1, CefHost_ReloadFrame(b, main, testsupport::kWaitMs));
  EXPECT_EQ("undefined", Run(b, main, "typeof marker"));
  // "loaded" being 1 rather than 2 confirms a fresh window object, while the text and the frame id
  // survive the reload.
  EXPECT_EQ("1", Run(b, main, "loaded"));
  EXPECT_EQ("before reload", LastError(b, main));
  EXPECT_EQ((std::vector<long long>{main}), Frames(b));
}

TEST_F(PageProtocol, OnlyTheExactAnswerNameSetsTheText) {
  const int b = Open("<html><body></body></html>");
  const long long main = Frames(b).at(0);
  Run(b, main, "HandleEventFunc('m')");
  ASSERT_TRUE(WaitMessages(1));
  // The match is exact and case-sensitive, so wrong case, a trailing space and other names are all
  // ignored and the text stays "Processing".
  for (const char* name : {"SetLastError", "setLastError ", "setlasterror", "other"})
    client->Answer(0, name, {"wrong"});
  EXPECT_EQ("Processing", LastError(b, main));
  client->Answer(0, "setLastError", {"right"});
  EXPECT_EQ("right", LastError(b, main));
}

// The page polls every 5 ms while the text reads "Processing". Once the answer arrives, it reports
// that text in a "done" message.
TEST_F(PageProtocol, APagePollsWithTimersUntilItsAnswerComes) {
  const int b = Open(R"(<html><body><script>
    var polls = 0;
    function poll() {
      var text = HandleEventFuncGetLastError();
      polls++;
      if (text === 'Idle') { HandleEventFunc('login', 'go'); setTimeout(poll, 1); }
      else if (text === 'Processing') setTimeout(poll, 5);
      else HandleEventFunc('done', text);
    }
    setTimeout(poll, 0);
  </script></body></html>)");
  ASSERT_TRUE(WaitMessages(1));
  EXPECT_EQ("login", client->Messages()[0].name);
  client->Answer(0, "setLastError", {"ok"});
  ASSERT_TRUE(WaitMessages(2));
  EXPECT_EQ("done", client->Messages()[1].name);
  EXPECT_EQ((std::vector<std::string>{"ok"}), client->Messages()[1].args);
  (void)b;
}

// Without the arguments its parent browser passes, the helper program must exit without writing to
// stdout or stderr.
TEST(WebProcessProgram, StartedByHandItExitsMinusOneAndShowsNothing) {
  const auto dir = testsupport::NewTempDir("webprocess");
  const auto out = dir / "out.txt";
  const std::string command =
      (testsupport::BuildBin() / "max_ostrivel_webprocess").string() + " >" + out.string() + " 2>&1";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  // The exit status keeps only the low 8 bits, so an exit code of -1 reads as 255.
  EXPECT_EQ(255, WEXITSTATUS(status));  // -1 as an exit code
  std::ifstream file(out);
  std::stringstream text;
  text << file.rdbuf();
  EXPECT_EQ("", text.str());
}

}  // namespace
