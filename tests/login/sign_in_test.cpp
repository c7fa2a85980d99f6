// Signing in end to end: the page's "success" closes the dialog and dumps every cookie into the
// cookie file; the refresh-user script follows the session cookie's record.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "cefhost_control.h"
#include "login_fixture.h"
#include "maxhost_control.h"
#include "ostrivel_common_exports.h"
#include "winapi.h"
#include "winhost_control.h"

namespace testsupport {
namespace {

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

class SignInTest : public LoginTest {
 protected:
  // Opens the dialog and sends `argsJs` from the page; "<closed>" once the dialog and its browser
  // are gone and the cookie visit, which the UI thread runs later, has run.
  std::string SendFromLoginPage(const std::string& argsJs) {
    dialog = OpenDialog(0);
    const int browser = WaitForLoginBrowser();
    if (!browser) return "<no browser>";
    const std::string answer = SendPageMessage(browser, argsJs);
    return WaitGone(dialog) && DrainUiThread() ? "<closed>" : answer;
  }
  // The cookie file the store's cookies make, in the store's order.
  static std::string ExpectedFile() {
    std::string file;
    const std::string store = ControlText(CefHost_Cookies);
    size_t at = 0;
    while (at < store.size()) {
      const size_t end = store.find('\n', at);
      std::string fields[4];
      size_t from = at;
      for (int i = 0; i < 4; ++i) {
        const size_t tab = i < 3 ? store.find('\t', from) : end;
        fields[i] = store.substr(from, tab - from);
        from = tab + 1;
      }
      file += CookieRecord(fields[0], fields[1], fields[2], fields[3]);
      at = end + 1;
    }
    return file;
  }

  // Signs in as "new-account" over `oldText` at the cookie file's place `file`. Checks that the
  // session was `written` (its record alone, no error, the script filed in) or not (the old text
  // kept, the error, no script), and that the service library of the same tree sends it, or
  // nothing rather than the old session.
  void SignInAsNewAccount(const fs::path& file, const std::string& oldText, bool written,
                          decltype(&::DeleteUserStream) deleteUserStream) {
    CefHost_ClearCookies();
    ASSERT_EQ(CefHost_SetCookie("https://www.ostrivel.example/",
                                "vadem-jwt=new-account; Domain=.ostrivel.example; Path=/"), 1);
    const int filed = MaxHost_FileInCount();
    testing::internal::CaptureStderr();
    const std::string answer = SendFromLoginPage("'login', 'success'");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(answer, "<closed>");
    if (written) {
      EXPECT_EQ(ReadFile(file), CookieRecord("vadem-jwt", "new-account", ".ostrivel.example"));
      EXPECT_EQ(err.find("Failed to open the file for appending."), std::string::npos) << err;
      EXPECT_TRUE(RunUntil([&] { return MaxHost_FileInCount() == filed + 1; }));
    } else {
      EXPECT_EQ(ReadFile(file), oldText);
      EXPECT_NE(err.find("Failed to open the file for appending."), std::string::npos) << err;
      MaxHost_RunMainLoop(0);
      EXPECT_EQ(MaxHost_FileInCount(), filed);
    }

    testing::internal::CaptureStdout();
    const std::string cookie = CookieSent(deleteUserStream);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(cookie, written ? "vadem-jwt=new-account;" : "");
    EXPECT_EQ(out, written ? "" : "cookie file not found, 请先登录\n");
  }
  // The Cookie header that `deleteUserStream`, an export of a service library, sends the production
  // host in one request.
  std::string CookieSent(decltype(&::DeleteUserStream) deleteUserStream) {
    hosts[0]->Reset();
    deleteUserStream(0, "s");
    const auto requests = hosts[0]->RequestsTo("/ostrivel/graphql");
    return requests.size() == 1 ? requests[0].Header("Cookie") : "<" + std::to_string(requests.size()) + " requests>";
  }

  void* dialog = nullptr;
};

// The service may set the session cookie at more than one path: each gets its record, the script
// runs once, after the first.
TEST_F(SignInTest, SuccessWritesEveryCookieThenRunsTheRefreshScriptOnce) {
  hosts[0]->Page(kLoginPath, LoginPageHtml("sign-in"), {"page=one; Path=/", "empty=; Path=/pub"});
  ASSERT_EQ(CefHost_SetCookie("https://www.ostrivel.example/", "first=1; Domain=.ostrivel.example; Path=/"), 1);
  ASSERT_EQ(CefHost_SetCookie("https://www.ostrivel.example/",
                              "vadem-jwt=session-token; Domain=.ostrivel.example; Path=/"), 1);
  ASSERT_EQ(CefHost_SetCookie("https://www.ostrivel.example/pub/saas/",
                              "vadem-jwt=saas-token; Domain=.ostrivel.example; Path=/pub/saas"), 1);
  ASSERT_EQ(CefHost_SetCookie("https://other.example/", "later=caf\xc3\xa9; Path=/x"), 1);

  testing::internal::CaptureStdout();
  const std::string answer = SendFromLoginPage("'login', 'succ', 'ess'");
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(answer, "<closed>");
  EXPECT_EQ(Count(out, "String has been appended to file.\n"), 6u) << out;
  EXPECT_FALSE(IsWindow(static_cast<HWND>(dialog)));
  EXPECT_FALSE(MaxHost_IsDialogRegistered(dialog));
  ASSERT_TRUE(RunUntil([] { return MaxHost_FileInCount() >= 1; }));
  MaxHost_RunMainLoop(0);
  EXPECT_EQ(MaxHost_FileInCount(), 1);
  // The tree's root is <base>/EXT_C: the script lies before the marker.
  const std::string rootText = root.string();
  EXPECT_EQ(std::string(MaxHost_FileIn(0)),
            rootText.substr(0, rootText.rfind("EXT_C")) + "/ostrivel_refresh_user.py");

  const std::string expected = ExpectedFile();
  EXPECT_EQ(Count(expected, "Cookie Name: vadem-jwt\r\n"), 2u) << expected;
  EXPECT_NE(expected.find("Cookie Value: caf\xc3\xa9\r\n"), std::string::npos);
  EXPECT_NE(expected.find("Cookie Value: \r\n"), std::string::npos);
  EXPECT_EQ(ReadFile(tree->CookieFile()), expected);
  EXPECT_EQ(expected.substr(expected.size() - 4), "\r\n\r\n");
  struct stat st{};
  ASSERT_EQ(stat(tree->CookieFile().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(SignInTest, OtherPageTextsLeaveTheDialogOpen) {
  const char* const cases[] = {"'login', 'Success'", "'login', 'success '", "'login', 'succ'", "'login'",
                               "'login', 'succ', 'ess', ''.concat('x')"};
  dialog = OpenDialog(0);
  const int browser = WaitForLoginBrowser();
  ASSERT_NE(browser, 0);
  for (const char* args : cases) {
    SCOPED_TRACE(args);
    EXPECT_EQ(SendPageMessage(browser, args), "");  // answered with one empty string
    EXPECT_TRUE(IsWindow(static_cast<HWND>(dialog)));
    EXPECT_EQ(BrowserCount(), 1);
  }
  EXPECT_FALSE(fs::exists(tree->CookieFile()));
  EXPECT_EQ(MaxHost_FileInCount(), 0);
  ASSERT_TRUE(CloseByUser(dialog));
}

TEST_F(SignInTest, SecondSignInReplacesTheFile) {
  ASSERT_EQ(CefHost_SetCookie("https://a.example/", "old=1; Path=/"), 1);
  ASSERT_EQ(SendFromLoginPage("'login', 'success'"), "<closed>");
  ASSERT_EQ(ReadFile(tree->CookieFile()), CookieRecord("old", "1", "a.example", "/"));
  CefHost_ClearCookies();
  ASSERT_EQ(CefHost_SetCookie("https://b.example/", "new=2; Path=/p"), 1);
  ASSERT_EQ(SendFromLoginPage("'login', 'success'"), "<closed>");
  EXPECT_EQ(ReadFile(tree->CookieFile()), CookieRecord("new", "2", "b.example", "/p"));
  EXPECT_EQ(MaxHost_FileInCount(), 0);  // no session cookie, no script
}

TEST_F(SignInTest, SessionCookieIsTheMakersDomainAndExactName) {
  const struct {
    const char* url;
    const char* setCookie;
  } notSession[] = {
      {"https://www.ostrivel.example/", "Vadem-jwt=a; Domain=.ostrivel.example; Path=/"},
      {"https://ostrivel.example/", "vadem-jwt=b; Path=/"},  // host-only: no leading dot
      {"https://other.example/", "vadem-jwt=c; Path=/"},
  };
  for (const auto& c : notSession) ASSERT_EQ(CefHost_SetCookie(c.url, c.setCookie), 1) << c.setCookie;
  ASSERT_EQ(SendFromLoginPage("'login', 'success'"), "<closed>");
  EXPECT_EQ(ReadFile(tree->CookieFile()), ExpectedFile());
  MaxHost_RunMainLoop(0);
  EXPECT_EQ(MaxHost_FileInCount(), 0);
}

TEST_F(SignInTest, NoCookieManagerWritesNothingButCloses) {
  ASSERT_EQ(CefHost_SetCookie("https://a.example/", "x=1; Path=/"), 1);
  tree->WriteCookieFile("stale");
  CefHost_OfferNoCookieManager(1);
  testing::internal::CaptureStderr();
  const std::string answer = SendFromLoginPage("'login', 'success'");
  const std::string err = testing::internal::GetCapturedStderr();
  CefHost_OfferNoCookieManager(0);
  EXPECT_EQ(answer, "<closed>");
  EXPECT_NE(err.find("Failed to get the global cookie manager.\n"), std::string::npos) << err;
  EXPECT_EQ(ReadFile(tree->CookieFile()), "stale");  // nothing deleted either
}

TEST_F(SignInTest, UnwritableCookieFolderLosesTheRecordsOnly) {
  ASSERT_EQ(CefHost_SetCookie("https://www.ostrivel.example/",
                              "vadem-jwt=t; Domain=.ostrivel.example; Path=/"), 1);
  // A file where the cookies folder should be: the folder cannot be made.
  fs::create_directories(tree->root() / "bpy_ostrivel" / "temp_data");
  std::ofstream(tree->root() / "bpy_ostrivel" / "temp_data" / "cookies") << "in the way";
  testing::internal::CaptureStderr();
  const std::string answer = SendFromLoginPage("'login', 'success'");
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(answer, "<closed>");
  EXPECT_NE(err.find("Failed to open the file for appending.\n"), std::string::npos) << err;
  MaxHost_RunMainLoop(0);
  EXPECT_EQ(MaxHost_FileInCount(), 0);
}

// Keeps a file from being removed while it can still be written, as a folder the user may not change
// does: mode 0555 for an ordinary user; root is held only by the folder's immutable flag.
class Undeletable {
 public:
  explicit Undeletable(const fs::path& file) : folder_(file.parent_path()) {
    if (geteuid() != 0) {
      fs::permissions(folder_, fs::perms::owner_read | fs::perms::owner_exec);
      ok_ = true;
      return;
    }
    ok_ = SetImmutable(true);
  }
  ~Undeletable() {
    if (!ok_) return;
    if (geteuid() != 0) {
      fs::permissions(folder_, fs::perms::owner_all);
      return;
    }
    SetImmutable(false);
  }
  bool ok() const { return ok_; }

 private:
  bool SetImmutable(bool on) {
    const int fd = open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int flags = 0;
    bool done = false;
    if (fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
      flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
      done = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    if (fd >= 0) close(fd);
    return done;
  }

  fs::path folder_;
  bool ok_ = false;
};

// Holds a file busy, as a program that keeps it open does on Windows: mounted on itself, it cannot
// be removed (EBUSY) but can be written. Root only.
class HeldBusy {
 public:
  explicit HeldBusy(const fs::path& file) : file_(file) {
    ok_ = geteuid() == 0 && mount(file.c_str(), file.c_str(), nullptr, MS_BIND, nullptr) == 0;
  }
  ~HeldBusy() {
    if (ok_) umount2(file_.c_str(), MNT_DETACH);
  }
  bool ok() const { return ok_; }

 private:
  fs::path file_;
  bool ok_ = false;
};

void WriteText(const fs::path& file, const std::string& text, fs::perms mode) {
  std::ofstream(file, std::ios::binary) << text;
  fs::permissions(file, mode);
}

// Another user's file: root hands it to nobody; others cannot, and it stays theirs.
void GiveAway(const fs::path& file) {
  if (geteuid() == 0) {
    EXPECT_EQ(chown(file.c_str(), 65534, 65534), 0);
  }
}

// The session secret lands only in a regular file of the user's own, mode 0600, at the cookie
// file's place: a link there is replaced, a linked folder that others may write is not written
// through, a file of another mode or owner that cannot be replaced gets nothing, and the user's own
// file that cannot be removed is started anew.
TEST_F(SignInTest, TheSecretGoesOnlyIntoAFileOfTheUsersOwn) {
  using P = fs::perms;
  const fs::path file = tree->CookieFile();
  const fs::path cookies = file.parent_path();
  const fs::path elsewhere = base / "elsewhere";
  const std::string stale = "stale\r\n";
  const P own = P::owner_read | P::owner_write;
  const P readable = own | P::group_read | P::others_read;
  const P writable = readable | P::group_write | P::others_write;
  const struct Case {
    const char* what;
    std::function<void()> plant;
    bool undeletable;      // the file at the cookie file's place cannot be removed
    const char* kept;      // a file below `elsewhere` that keeps its text ("" for none)
    const char* keptText;
    bool written;          // the records alone land in a file of the user's own, mode 0600
  } cases[] = {
      {"dangling link", [&] { fs::create_symlink(elsewhere / "planted.txt", file); }, false, "", "", true},
      {"link to a file",
       [&] {
         WriteText(elsewhere / "victim.txt", "victim", own);
         fs::create_symlink(elsewhere / "victim.txt", file);
       },
       false, "victim.txt", "victim", true},
      {"linked folder",
       [&] {
         fs::create_directory(elsewhere / "shared");
         fs::permissions(elsewhere / "shared", P::all | P::sticky_bit);
         WriteText(elsewhere / "shared" / "OstrivelCookie.txt", "other", writable);
         GiveAway(elsewhere / "shared" / "OstrivelCookie.txt");
         fs::remove(cookies);
         fs::create_directory_symlink(elsewhere / "shared", cookies);
       },
       false, "shared/OstrivelCookie.txt", "other", false},
      {"0644 file", [&] { WriteText(file, stale, readable); }, true, "", "", false},
      {"another user's 0666 file",
       [&] {
         WriteText(file, stale, writable);
         GiveAway(file);
       },
       true, "", "", false},
      {"own 0600 file", [&] { WriteText(file, stale, own); }, true, "", "", true},
  };
  ASSERT_EQ(CefHost_SetCookie("https://a.example/", "x=1; Path=/"), 1);
  const std::string records = CookieRecord("x", "1", "a.example", "/");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(tree->root() / "bpy_ostrivel" / "temp_data");
    fs::remove_all(elsewhere);
    fs::create_directories(cookies);
    fs::create_directories(elsewhere);
    c.plant();
    std::optional<Undeletable> guard;
    if (c.undeletable && !guard.emplace(file).ok()) {
      ADD_FAILURE() << "this system cannot keep a file from being removed";
      continue;
    }
    testing::internal::CaptureStderr();
    const std::string answer = SendFromLoginPage("'login', 'success'");
    const std::string err = testing::internal::GetCapturedStderr();
    guard.reset();
    EXPECT_EQ(answer, "<closed>");
    if (c.written) {
      struct stat st {};
      ASSERT_EQ(lstat(file.c_str(), &st), 0);
      EXPECT_TRUE(S_ISREG(st.st_mode));
      EXPECT_EQ(st.st_mode & 07777, 0600u);
      EXPECT_EQ(st.st_uid, geteuid());
      EXPECT_EQ(ReadFile(file), records);
      EXPECT_EQ(err.find("Failed to open the file for appending."), std::string::npos) << err;
    } else {
      EXPECT_NE(err.find("Failed to open the file for appending."), std::string::npos) << err;
      if (!fs::is_symlink(cookies)) {
        EXPECT_EQ(ReadFile(file), stale);
      }
    }
    if (*c.kept) {
      EXPECT_EQ(ReadFile(elsewhere / c.kept), c.keptText);
    }
    // The secret went nowhere else.
    for (const auto& entry : fs::recursive_directory_iterator(elsewhere)) {
      if (entry.is_regular_file()) {
        EXPECT_EQ(ReadFile(entry.path()).find("Cookie Name"), std::string::npos) << entry.path();
      }
    }
  }
  fs::remove_all(elsewhere);
}

// Users move data folders with links: a linked "temp_data" or "cookies" holds the new session, the
// old one there goes, and the service sources of the same tree read the new one. A folder that
// another user owns, or that others may write, gets nothing, loses nothing and is not read: the
// user is signed out rather than left in whatever account a file there names.
TEST_F(SignInTest, LinkedDataFoldersHoldTheSessionOnlyWhenNobodyElseMayChangeThem) {
  using P = fs::perms;
  const fs::path data = tree->root() / "bpy_ostrivel";
  const fs::path moved = base / "elsewhere" / "moved";
  const struct Case {
    const char* what;
    const char* linked;  // the folder below the data folder that is a link to `moved`
    P mode;              // of `moved`
    bool givenAway;      // `moved` is another user's
    bool used;           // the session is written there and read from there
  } cases[] = {
      {"linked temp_data", "temp_data", P::owner_all | P::group_read | P::group_exec | P::others_read | P::others_exec,
       false, true},
      {"linked cookies", "cookies", P::owner_all, false, true},
      {"another user's folder", "temp_data", P::owner_all | P::group_read | P::group_exec, true, false},
      {"world-writable folder", "cookies", P::all, false, false},
      {"group-writable folder", "temp_data", P::owner_all | P::group_all, false, false},
  };
  fs::copy_file(BuildBin() / "ostrivel_common.so", bin / "ostrivel_common.so");
  LoadedLibrary common(bin / "ostrivel_common.so");
  const auto deleteUserStream = common.Get<decltype(::DeleteUserStream)>("DeleteUserStream");
  const std::string oldSession = CookieRecord("vadem-jwt", "old-account", ".ostrivel.example");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.givenAway && geteuid() != 0) {
      ADD_FAILURE() << "only root can give a folder to another user";
      continue;
    }
    fs::remove_all(data / "temp_data");
    fs::remove_all(moved.parent_path());
    // The old session where the link leads.
    const bool cookiesLinked = std::string(c.linked) == "cookies";
    const fs::path file = moved / (cookiesLinked ? "" : "cookies") / "OstrivelCookie.txt";
    fs::create_directories(file.parent_path());
    WriteText(file, oldSession, P::owner_read | P::owner_write);
    if (cookiesLinked) fs::create_directories(data / "temp_data");
    fs::create_directory_symlink(moved, data / (cookiesLinked ? "temp_data/cookies" : "temp_data"));
    fs::permissions(moved, c.mode);
    if (c.givenAway) GiveAway(moved);

    SignInAsNewAccount(file, oldSession, c.used, deleteUserStream);
  }
  fs::remove_all(moved.parent_path());
  fs::remove(bin / "ostrivel_common.so");
}

// A sign-in over an old session whose file cannot be removed: the service then hears the new
// account alone, or, where the old file could not be written either, no account; never the old one.
TEST_F(SignInTest, TheOldAccountIsNeverSentAfterASignIn) {
  using P = fs::perms;
  const P own = P::owner_read | P::owner_write;
  enum Hold { kFolder, kBusy };
  const struct Case {
    const char* what;
    P mode;  // of the old cookie file, the user's own
    Hold hold;
    bool written;  // the new session is written and read
  } cases[] = {
      {"own 0600 file in a folder the user may not change", own, kFolder, true},
      {"own 0600 file held busy", own, kBusy, true},
      {"own 0400 file in such a folder", P::owner_read, kFolder, false},
      {"own 0644 file in such a folder", own | P::group_read | P::others_read, kFolder, false},
  };
  fs::copy_file(BuildBin() / "ostrivel_common.so", bin / "ostrivel_common.so");
  LoadedLibrary common(bin / "ostrivel_common.so");
  const auto deleteUserStream = common.Get<decltype(::DeleteUserStream)>("DeleteUserStream");
  const fs::path file = tree->CookieFile();
  const std::string oldSession = CookieRecord("vadem-jwt", "old-account", ".ostrivel.example");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(file.parent_path());
    fs::create_directories(file.parent_path());
    WriteText(file, oldSession, c.mode);
    std::optional<Undeletable> inFolder;
    std::optional<HeldBusy> busy;
    if (!(c.hold == kFolder ? inFolder.emplace(file).ok() : busy.emplace(file).ok())) {
      ADD_FAILURE() << "this system cannot keep the file from being removed";
      continue;
    }
    SignInAsNewAccount(file, oldSession, c.written, deleteUserStream);
  }
  fs::remove(bin / "ostrivel_common.so");
}

// The scripting side may load the libraries by a path relative to the folder current then, and
// change folders later: each keeps the path it had at load, so the session lands in its own tree,
// that tree's refresh-user script runs and that tree's service library reads the session.
class RelativelyLoaded : public SignInTest {
 protected:
  void SetUp() override {
    loadedByRelativePath = true;
    SignInTest::SetUp();
  }
};

TEST_F(RelativelyLoaded, SignInAfterTheCurrentFolderChangedKeepsToTheTree) {
  // What the relative paths name once the current folder has changed: a tree of the same layout.
  const fs::path elsewhere = NewTempDir("elsewhere");
  fs::create_directories(elsewhere / bin.parent_path().lexically_relative(base));
  fs::copy_file(BuildBin() / "ostrivel_common.so", bin / "ostrivel_common.so");
  std::optional<LoadedLibrary> common;
  {
    const CurrentFolder atBase(base);
    common.emplace((bin / "ostrivel_common.so").lexically_relative(base));
  }
  const auto deleteUserStream = common->Get<decltype(::DeleteUserStream)>("DeleteUserStream");
  ASSERT_EQ(CefHost_SetCookie("https://www.ostrivel.example/",
                              "vadem-jwt=new-account; Domain=.ostrivel.example; Path=/"), 1);
  // The window and its browser open in the folder current at load; the page's success comes after
  // the folder changed.
  int browser = 0;
  {
    const CurrentFolder atLoad(base);
    dialog = OpenDialog(0);
    browser = WaitForLoginBrowser();
  }
  ASSERT_NE(browser, 0);
  bool gone = false, filed = false;
  std::string cookie;
  {
    const CurrentFolder moved(elsewhere);
    SendPageMessage(browser, "'login', 'success'");
    gone = WaitGone(dialog) && DrainUiThread();
    filed = RunUntil([] { return MaxHost_FileInCount() == 1; });
    cookie = CookieSent(deleteUserStream);
  }
  ASSERT_TRUE(gone);
  EXPECT_EQ(ReadFile(tree->CookieFile()), CookieRecord("vadem-jwt", "new-account", ".ostrivel.example"));
  EXPECT_EQ(cookie, "vadem-jwt=new-account;");
  ASSERT_TRUE(filed);
  const std::string rootText = root.string();
  EXPECT_EQ(std::string(MaxHost_FileIn(0)),
            rootText.substr(0, rootText.rfind("EXT_C")) + "/ostrivel_refresh_user.py");
  for (const auto& entry : fs::recursive_directory_iterator(elsewhere))
    EXPECT_FALSE(entry.is_regular_file()) << entry.path();
  common.reset();
  fs::remove(bin / "ostrivel_common.so");
}

// Limits the size of the files this process writes while it lives: a write beyond it stops short
// (EFBIG), as on a full disk, instead of raising SIGXFSZ.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old_);
    oldHandler_ = signal(SIGXFSZ, SIG_IGN);
    rlimit limit = old_;
    limit.rlim_cur = bytes;
    ok_ = setrlimit(RLIMIT_FSIZE, &limit) == 0;
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    signal(SIGXFSZ, oldHandler_);
  }
  bool ok() const { return ok_; }

 private:
  rlimit old_{};
  sighandler_t oldHandler_ = SIG_DFL;
  bool ok_ = false;
};

// A record that does not fit leaves no piece of itself: the file holds whole records only, the
// session cookie's failed record runs no script, and the next record is written after the others.
TEST_F(SignInTest, ARecordThatDoesNotFitLeavesNoPieceOfItself) {
  // Visited longest path first: a small record, the session's of 4 KB, another small one.
  ASSERT_EQ(CefHost_SetCookie("https://a.example/pub/saas/x", "a=1; Path=/pub/saas/x"), 1);
  const std::string token(4000, 't');
  ASSERT_EQ(CefHost_SetCookie("https://www.ostrivel.example/",
                              ("vadem-jwt=" + token + "; Domain=.ostrivel.example; Path=/pub").c_str()), 1);
  ASSERT_EQ(CefHost_SetCookie("https://b.example/", "b=2; Path=/"), 1);
  dialog = OpenDialog(0);
  const int browser = WaitForLoginBrowser();
  ASSERT_NE(browser, 0);
  std::string out, err;
  {
    FileSizeLimit limit(2048);
    ASSERT_TRUE(limit.ok());
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    SendPageMessage(browser, "'login', 'success'");
    const bool gone = WaitGone(dialog) && DrainUiThread();
    err = testing::internal::GetCapturedStderr();
    out = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(gone);
  }
  EXPECT_EQ(ReadFile(tree->CookieFile()),
            CookieRecord("a", "1", "a.example", "/pub/saas/x") + CookieRecord("b", "2", "b.example"));
  EXPECT_EQ(Count(err, "Failed to open the file for appending.\n"), 1u) << err;
  EXPECT_EQ(Count(out, "String has been appended to file.\n"), 2u) << out;
  MaxHost_RunMainLoop(0);
  EXPECT_EQ(MaxHost_FileInCount(), 0);
}

// Folder names in the user's own language: the browser's cache beside the project folder, the
// helper program, the cookie file and the refresh script all find their places.
struct Folders {
  const char* project;  // 3ds Max's project folder
  const char* install;  // where the product tree lies
};

class NonAsciiFolders : public SignInTest, public ::testing::WithParamInterface<Folders> {
 protected:
  void SetUp() override {
    projectPath = GetParam().project;
    rootPath = GetParam().install;
    SignInTest::SetUp();
  }
};

TEST_P(NonAsciiFolders, SignInWorks) {
  ASSERT_EQ(CefHost_SetCookie("https://www.ostrivel.example/",
                              "vadem-jwt=session-token; Domain=.ostrivel.example; Path=/"), 1);
  EXPECT_EQ(SendFromLoginPage("'login', 'success'"), "<closed>");
  EXPECT_EQ(WinHost_MessageBoxCount(), 0) << (WinHost_MessageBoxCount() ? WinHost_MessageBox(0) : "");
  const std::string settings = ControlText(CefHost_Settings);
  const std::string cache = (projectFolder.parent_path() / "3dsMax" / "cookie").string();
  EXPECT_NE(settings.find("\ncache_path=" + cache + "\n"), std::string::npos)
      << settings;
  EXPECT_NE(ControlText(CefHost_CommandLine)
                .find("--browser-subprocess-path=" + (bin / "max_ostrivel_webprocess").string()),
            std::string::npos);
  EXPECT_EQ(ReadFile(tree->CookieFile()), ExpectedFile());
  ASSERT_TRUE(RunUntil([] { return MaxHost_FileInCount() == 1; }));
  const std::string rootText = root.string();
  EXPECT_EQ(std::string(MaxHost_FileIn(0)),
            rootText.substr(0, rootText.rfind("EXT_C")) + "/ostrivel_refresh_user.py");
}

INSTANTIATE_TEST_SUITE_P(Folders, NonAsciiFolders,
                         ::testing::Values(Folders{"中文 déjà/scenes", "EXT_C"},
                                           Folders{"Documents/3ds Max 2023", "中文 déjà/EXT_C"},
                                           Folders{"Dokümente/项目", "Programme à/EXT_C"}),
                         [](const auto& info) {
                           return std::string(info.index == 0 ? "Project" : info.index == 1 ? "Install" : "Both");
                         });

}  // namespace
}  // namespace testsupport
