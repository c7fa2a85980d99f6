// The service-client library through its exports, loaded with dlopen from a
// bpy_ostrivel tree and talking to HTTPS stand-ins on 127.0.0.1.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <fstream>
#include <future>
#include <regex>

#include "common_fixture.h"
#include "ostrivel_common_exports.h"

namespace testsupport {
namespace {

using nlohmann::json;

class GraphqlExports : public CommonLibTest {
 protected:
  // The document the service received in the last GraphQL request.
  std::string LastDocument(Host h = Host::Production) {
    auto reqs = service(h).RequestsTo("/ostrivel/graphql");
    if (reqs.empty()) return "<none>";
    // The body must be JSON holding a "query" string; at() throws when the key is absent, which
    // ends the test with an error.
    return json::parse(reqs.back().body).at("query").get<std::string>();
  }
  // One DeleteUserStream: the Cookie header the service received with it, and what the library
  // printed.
  struct Sent {
    // cookie is the Cookie header of the single request sent; printed is everything the library
    // wrote to stdout during that call.
    std::string cookie, printed;
  };
  // The reset comes first, so the request list holds only this call's request whatever earlier
  // steps sent. Stdout is captured around the call only.
  Sent CookieSent() {
    service().Reset();
    testing::internal::CaptureStdout();
    Export<decltype(DeleteUserStream)>("DeleteUserStream")(0, "s");
    Sent sent{"", testing::internal::GetCapturedStdout()};
    const auto reqs = service().Requests();
    // Exactly one request is expected. Otherwise the cookie reads as, for example, "<0 requests>",
    // which matches no expected cookie, so the case fails and shows the count.
    sent.cookie = reqs.size() == 1 ? reqs[0].Header("Cookie") : "<" + std::to_string(reqs.size()) + " requests>";
    return sent;
  }
  // The exact line, trailing newline included, that the library prints when it finds no usable
  // cookie file. It is compared byte for byte with the captured stdout.
  static constexpr const char* kNoCookieFile = "cookie file not found, 请先登录\n";
};

// Replaces every GraphQL string value by $ and collects the decoded values.
std::string Skeleton(const std::string& doc, std::vector<std::string>* values) {
  // The output keeps every character outside string literals. Each literal, quotes included,
  // becomes one '$'. For example, streamCreate(stream: {name: "n"}) becomes streamCreate(stream:
  // {name: $}).
  std::string out;
  for (size_t i = 0; i < doc.size(); ++i) {
    if (doc[i] != '"') {
      out += doc[i];
      continue;
    }
    // The closing quote is searched from just after the opening one. A backslash skips two
    // characters, so an escaped quote inside the value does not end the literal.
    size_t j = i + 1;
    while (j < doc.size() && doc[j] != '"') j += doc[j] == '\\' ? 2 : 1;
    // The literal, quotes included, is decoded by JSON's string rules. The escapes the library
    // writes must therefore be valid JSON escapes, or json::parse throws.
    if (values) values->push_back(json::parse(doc.substr(i, j - i + 1)).get<std::string>());
    out += '$';
    // i moves onto the closing quote, and the loop's ++i steps past it.
    i = j;
  }
  return out;
}

// One default reply serves every call. Each export is called once and its document compared in
// full, so any change in field order, spacing or quoting fails the test.
TEST_F(GraphqlExports, SendsTheEightDocuments) {
  service().SetDefault({200, "{\"data\":{}}"});
  Export<decltype(CreateStreamBranch)>("CreateStreamBranch")(0, "s1", "main", "desc");
  EXPECT_EQ(LastDocument(),
            "mutation { branchCreate(branch: {streamId: \"s1\", name: \"main\", description: "
            "\"desc\"}) }");
  // The task ids "t1  t2" hold two spaces and yield ["t1","","t2"]: the text is split at every
  // single space, so a doubled space gives an empty id. The count -1 is written unchanged.
  EXPECT_EQ(Take(Export<decltype(CreateStreamBranchCommit)>("CreateStreamBranchCommit")(
                0, "s1", "main", "obj", "msg", "max", "t1  t2", -1)),
            "{\"data\":{}}");
  EXPECT_EQ(LastDocument(),
            "mutation { commitCreate(commit: {streamId: \"s1\", branchName: \"main\", objectId: "
            "\"obj\", message: \"msg\", sourceApplication: \"max\", taskIds: "
            "[\"t1\",\"\",\"t2\"], totalChildrenCount: -1}) }");
  Export<decltype(CreateUserStream)>("CreateUserStream")(0, "n", "d");
  EXPECT_EQ(LastDocument(), "mutation { streamCreate(stream: {name: \"n\", description: \"d\"}) }");
  Export<decltype(DeleteStreamBranch)>("DeleteStreamBranch")(0, "s1", "b1");
  EXPECT_EQ(LastDocument(), "mutation { branchDelete(branch: {streamId: \"s1\", id: \"b1\"}) }");
  Export<decltype(DeleteUserStream)>("DeleteUserStream")(0, "s9");
  EXPECT_EQ(LastDocument(), "mutation { streamDelete(id: \"s9\") }");
  // The branch type is written as a bare number, not as a string.
  Take(Export<decltype(GetStreamBranchByType)>("GetStreamBranchByType")(0, "s1", 3));
  EXPECT_EQ(LastDocument(),
            "{ stream(id: \"s1\") { branchByType(type: 3) { id name type description createdAt } "
            "} }");

  // before and after bracket the two calls whose documents carry cursors taken from the clock, so
  // each cursor can be checked against a known window.
  const std::time_t before = std::time(nullptr);
  // The branches document holds two literals, the stream id and a cursor, so values becomes {"s1",
  // cursor}. The user-streams document adds its own cursor as values[2].
  Take(Export<decltype(GetStreamBranches)>("GetStreamBranches")(0, "s1", 0));
  std::vector<std::string> values;
  EXPECT_EQ(Skeleton(LastDocument(), &values),
            "{ stream(id: $) { id name description createdAt updatedAt branches(limit: 0, cursor: "
            "$) { totalCount cursor items { id name description createdAt } } } }");
  Take(Export<decltype(GetUserStreams)>("GetUserStreams")(0, 25));
  const std::time_t after = std::time(nullptr);
  EXPECT_EQ(Skeleton(LastDocument(), &values),
            "{ user { id email name createdAt streams(limit: 25, cursor: $) { totalCount cursor "
            "items { id name description createdAt updatedAt } } } }");
  // Three decoded values: the stream id, the branches cursor and the user-streams cursor.
  ASSERT_EQ(values.size(), 3u);
  // Cursors are local time texts; the user-stream one is ten minutes ahead.
  auto parse = [](const std::string& text) {
    // The cursor must parse as year-month-day hours:minutes:seconds and be exactly 19 characters
    // (4+1+2+1+2+1+2+1+2+1+2), so nothing such as a zone or fraction follows.
    std::tm tm{};
    EXPECT_TRUE(strptime(text.c_str(), "%Y-%m-%d %H:%M:%S", &tm)) << text;
    EXPECT_EQ(text.size(), 19u);
    // With -1, mktime decides daylight saving itself, so the text is read as plain local time and
    // can be compared with time().
    tm.tm_isdst = -1;
    return std::mktime(&tm);
  };
  // time() truncates to whole seconds, so the bounds are inclusive. The user-streams cursor must
  // lie in the same window moved 600 s, that is ten minutes, later.
  EXPECT_GE(parse(values[1]), before);
  EXPECT_LE(parse(values[1]), after);
  EXPECT_GE(parse(values[2]), before + 600);
  EXPECT_LE(parse(values[2]), after + 600);

  // Every GraphQL call is a JSON POST to one target, carries the fixture's cookie, and has a body
  // whose only key is the query, so values travel inside the document text itself.
  for (const auto& r : service().Requests()) {
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.target, "/ostrivel/graphql");
    EXPECT_EQ(r.Header("Content-Type"), "application/json");
    EXPECT_EQ(r.Header("Cookie"), kCookie);
    EXPECT_EQ(json::parse(r.body).size(), 1u);  // only "query"
  }
}

// The shape comes from a call with plain texts. Each hostile text, passed as all three arguments,
// must leave that shape unchanged and decode back to itself three times, so quotes, backslashes,
// braces, control characters and non-ASCII text never alter the document's structure.
TEST_F(GraphqlExports, HostileTextsStayValues) {
  const std::string hostile[] = {"quote\" }) { evil", "back\\slash\\", "{braces}", "line\nbreak\r",
                                 "tab\there", "\xE4\xB8\xAD\xE6\x96\x87 \xC3\xA9", "\"", "$",
                                 "\\\"\\n"};
  Export<decltype(CreateStreamBranch)>("CreateStreamBranch")(0, "s", "n", "d");
  const std::string shape = Skeleton(LastDocument(), nullptr);
  for (const auto& h : hostile) {
    Export<decltype(CreateStreamBranch)>("CreateStreamBranch")(0, h.c_str(), h.c_str(), h.c_str());
    std::vector<std::string> values;
    EXPECT_EQ(Skeleton(LastDocument(), &values), shape) << h;
    EXPECT_EQ(values, (std::vector<std::string>{h, h, h}));
  }
  // The task ids "x\"] y\tz" split at the space only, giving "x\"]" and "y\tz": a tab is no
  // separator. The expected list follows the document's order: stream, branch, object, message,
  // application, then task ids.
  Take(Export<decltype(CreateStreamBranchCommit)>("CreateStreamBranchCommit")(
      0, "s", "b", "o", "m\"}", "a", "x\"] y\tz", 1));
  std::vector<std::string> values;
  Skeleton(LastDocument(), &values);
  EXPECT_EQ(values, (std::vector<std::string>{"s", "b", "o", "m\"}", "a", "x\"]", "y\tz"}));
}

TEST_F(GraphqlExports, InvalidUtf8SendsNothing) {
  // "\xC3" starts a two-byte UTF-8 sequence, but "(" is no continuation byte, so the text is
  // invalid UTF-8.
  const char* bad = "bad \xC3(";
  // Text-returning calls give "" for invalid input, whether the bad bytes are in the message or
  // among the task ids.
  EXPECT_EQ(Take(Export<decltype(CreateStreamBranchCommit)>("CreateStreamBranchCommit")(
                0, "s", "b", "o", bad, "a", "", 0)),
            "");
  EXPECT_EQ(Take(Export<decltype(CreateStreamBranchCommit)>("CreateStreamBranchCommit")(
                0, "s", "b", "o", "m", "a", "t1 \xFF", 0)),
            "");
  // These two calls return nothing, so the check that they sent nothing is the empty request list
  // at the end.
  Export<decltype(CreateUserStream)>("CreateUserStream")(0, bad, "d");
  Export<decltype(DeleteUserStream)>("DeleteUserStream")(0, bad);
  EXPECT_EQ(Take(Export<decltype(GetStreamBranches)>("GetStreamBranches")(0, bad, 1)), "");
  EXPECT_EQ(Take(Export<decltype(GetStreamBranchByType)>("GetStreamBranchByType")(0, bad, 1)), "");
  // Not one of the six calls reached the service: invalid input is refused before any connection
  // is made.
  EXPECT_TRUE(service().Requests().empty());
}

// Each case scripts a single reply for one GetUserStreams call. Only status 200 returns the body,
// even a body that reports errors. 201 and 204 count as failures, the body is cut at its first
// NUL, and a connection dropped mid-reply yields "".
TEST_F(GraphqlExports, ResultTextsFollowTheSuccessRule) {
  struct Case {
    Reply reply;
    std::string expected;
  } cases[] = {
      {{200, "{\"errors\":[1]}"}, "{\"errors\":[1]}"},  // 200 is success whatever it says
      {{201, "{}"}, ""},
      {{204, ""}, ""},
      {{500, "{}"}, ""},
      {{200, std::string("abc\0def", 7)}, "abc"},  // cut at the first NUL
      {{200, "x", "text/plain", "", true}, ""},  // connection cut mid-reply
  };
  for (const auto& c : cases) {
    // The scripted reply is queued before each call, so every call meets its own case's reply.
    service().Script("POST", "/ostrivel/graphql", {c.reply});
    EXPECT_EQ(Take(Export<decltype(GetUserStreams)>("GetUserStreams")(0, 1)), c.expected)
        << c.reply.status;
  }
}

TEST_F(GraphqlExports, RedirectIsFollowed) {
  // The fourth Reply field gives the redirect target, /moved. That target is scripted for POST, so
  // the redirect is followed with the same method, and the body returned is the one from /moved.
  service().Script("POST", "/ostrivel/graphql", {{302, "", "text/plain", "/moved"}});
  service().Script("POST", "/moved", {{200, "{\"moved\":true}"}});
  EXPECT_EQ(Take(Export<decltype(GetUserStreams)>("GetUserStreams")(0, 1)), "{\"moved\":true}");
  EXPECT_EQ(service().RequestsTo("/moved").size(), 1u);
}

// Environment 1 selects the beta host and 2 the test host; every other value, including 0, 3, -1
// and 7, selects production.
TEST_F(GraphqlExports, EnvironmentSelectsHost) {
  const std::pair<int, Host> cases[] = {{1, Host::Beta},       {2, Host::Test},
                                        {0, Host::Production}, {3, Host::Production},
                                        {-1, Host::Production}, {7, Host::Production}};
  for (const auto& [env, host] : cases) {
    ServiceWorld::Get().ResetAll();
    Take(Export<decltype(GetUserStreams)>("GetUserStreams")(env, 1));
    for (Host h : {Host::Production, Host::Beta, Host::Test})
      EXPECT_EQ(service(h).Requests().size(), h == host ? 1u : 0u) << env;
  }
}

// Two calls arrive from different client ports, so each opened a new TCP connection. The first
// also asked the server to close, so none is reused.
TEST_F(GraphqlExports, EveryRequestOpensItsOwnConnection) {
  Take(Export<decltype(GetUserStreams)>("GetUserStreams")(0, 1));
  Take(Export<decltype(GetUserStreams)>("GetUserStreams")(0, 1));
  auto reqs = service().Requests();
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_NE(reqs[0].remotePort, reqs[1].remotePort);
  EXPECT_EQ(reqs[0].Header("Connection"), "close");
}

// Without a cookie file the library prints its notice but still sends the request, with the Cookie
// header present and empty.
TEST_F(GraphqlExports, NoCookieFileSendsEmptyHeader) {
  tree->RemoveCookieFile();
  testing::internal::CaptureStdout();
  Export<decltype(DeleteUserStream)>("DeleteUserStream")(0, "s");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "cookie file not found, 请先登录\n");
  auto reqs = service().Requests();
  ASSERT_EQ(reqs.size(), 1u);
  // The header goes out with an empty value (the stand-in's parser drops such headers).
  EXPECT_EQ(reqs[0].Header("Cookie"), "");
}

// The first call uses the fixture's cookie file. The second comes after the file has been
// rewritten, so its header shows the library reads the file on every call and keeps no cached
// copy.
TEST_F(GraphqlExports, CookieIsReadAfreshAndNeverPrinted) {
  testing::internal::CaptureStdout();
  Export<decltype(DeleteUserStream)>("DeleteUserStream")(0, "s");
  // Only records for the service's domain and its subdomains are sent. The .other.example record
  // is dropped, and an empty value is still sent as "b=". Each pair ends in ';'.
  tree->WriteCookieFile(CookieRecord("a", "1", ".ostrivel.example") +
                        CookieRecord("x", "9", ".other.example") +
                        CookieRecord("b", "", "www.ostrivel.example"));
  Export<decltype(DeleteUserStream)>("DeleteUserStream")(0, "s");
  const std::string out = testing::internal::GetCapturedStdout();
  // Neither call may print the text "s3cr3t" to stdout.
  EXPECT_EQ(out.find("s3cr3t"), std::string::npos);
  auto reqs = service().Requests();
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_EQ(reqs[0].Header("Cookie"), kCookie);
  EXPECT_EQ(reqs[1].Header("Cookie"), "a=1;b=;");
}

// The library reads the cookie file below the first folder of its path named exactly
// "bpy_ostrivel"; a file where a mere substring would lead is never read.
TEST_F(GraphqlExports, CookieFileFollowsTheWholeDataFolderName) {
  // Each case builds a folder tree, copies the library into libraryFolder, then places a "right"
  // cookie where the library should look and a "wrong" one where a looser search would look.
  const struct {
    const char* libraryFolder;  // below a fresh folder
    const char* dataFolder;     // where the cookie file is read from; null: none is
    const char* decoy;          // where a substring search would look; null: nowhere else
  } cases[] = {
      {"bpy_ostrivel/bin", "bpy_ostrivel", nullptr},
      {"bpy_ostrivel_old/x/bpy_ostrivel/bin", "bpy_ostrivel_old/x/bpy_ostrivel", "bpy_ostrivel"},
      {"bpy_ostrivel/x/bpy_ostrivel/bin", "bpy_ostrivel", nullptr},
      {"my_bpy_ostrivel/bin", nullptr, "my_bpy_ostrivel"},
      {"lib/bin", nullptr, nullptr},
      {"Bpy_Ostrivel/bin", nullptr, nullptr},
      // Loaded through "..": the path as Windows gives it, ".." resolved.
      {"decoy/bpy_ostrivel/../../real/bpy_ostrivel/bin", "real/bpy_ostrivel", "decoy/bpy_ostrivel"},
  };
  // Cookie files always sit at temp_data/cookies/OstrivelCookie.txt below a data folder and hold
  // one sid record.
  const auto writeCookie = [](const fs::path& dataFolder, const std::string& value) {
    WriteOwnCookieFile(dataFolder / "temp_data" / "cookies" / "OstrivelCookie.txt",
                       CookieRecord("sid", value, ".ostrivel.example"));
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.libraryFolder);
    service().Reset();
    // The loaded copy is released before each case, so the next copy is loaded from its own folder
    // and the library's path decides where it looks.
    lib.reset();
    const fs::path base = NewTempDir("layout");
    const fs::path bin = base / c.libraryFolder;
    fs::create_directories(bin);
    // Both shared objects are copied from the build folder into the case's bin folder, and the
    // copy in bin is the one loaded.
    for (const char* f : {"ostrivel_common.so", "libwinhost.so"}) fs::copy_file(BuildBin() / f, bin / f);
    if (c.dataFolder) writeCookie(base / c.dataFolder, "right");
    if (c.decoy) writeCookie(base / c.decoy, "wrong");
    lib = std::make_unique<LoadedLibrary>(bin / "ostrivel_common.so");
    const Sent sent = CookieSent();
    // Where a data folder exists, the header is "sid=right;" and nothing is printed. Otherwise no
    // file is read, not even the decoy, so the header is empty and the notice is printed.
    EXPECT_EQ(sent.cookie, c.dataFolder ? "sid=right;" : "");
    EXPECT_EQ(sent.printed, c.dataFolder ? "" : kNoCookieFile);
  }
}

// Loaded by a path relative to the folder current then, the library keeps reading the session of
// the tree it was loaded from, whatever folder is current later.
TEST_F(GraphqlExports, CookieFileStaysWhereTheLibraryWasLoadedFrom) {
  // Both folders get the same relative layout, so the relative path points at "right" only while
  // loadedFrom is current and at "wrong" from elsewhere.
  const fs::path loadedFrom = NewTempDir("loaded-from");
  const fs::path elsewhere = NewTempDir("elsewhere");
  const fs::path bin = fs::path("bpy_ostrivel") / "bin";
  const fs::path file = fs::path("bpy_ostrivel") / "temp_data" / "cookies" / "OstrivelCookie.txt";
  fs::create_directories(loadedFrom / bin);
  for (const char* f : {"ostrivel_common.so", "libwinhost.so"}) fs::copy_file(BuildBin() / f, loadedFrom / bin / f);
  WriteOwnCookieFile(loadedFrom / file, CookieRecord("sid", "right", ".ostrivel.example"));
  WriteOwnCookieFile(elsewhere / file, CookieRecord("sid", "wrong", ".ostrivel.example"));
  // The fixture's copy is released so the following load is of the copy under loadedFrom.
  lib.reset();
  {
    // The block ends atLoad's scope, so loadedFrom is the current folder only while the library is
    // loaded through the relative path bpy_ostrivel/bin.
    const CurrentFolder atLoad(loadedFrom);
    lib = std::make_unique<LoadedLibrary>(bin / "ostrivel_common.so");
  }
  // From here the relative cookie path would lead to the "wrong" file, so "sid=right;" shows the
  // location was fixed when the library was loaded.
  const CurrentFolder moved(elsewhere);
  EXPECT_EQ(CookieSent().cookie, "sid=right;");
}

// The cookie file is read by the login window's rule for writing it: linked folders on the way are
// followed, but each folder reached must be the user's own or root's and writable by nobody else,
// and the file itself is no link; otherwise there is no cookie file.
TEST_F(GraphqlExports, CookieFileIsReadOnlyFromFoldersNobodyElseMayChange) {
  using P = fs::perms;
  // open is 0755: the owner may do anything, while group and others may only read and enter.
  const P open = P::owner_all | P::group_read | P::group_exec | P::others_read | P::others_exec;
  const fs::path data = tree->root() / "bpy_ostrivel";
  const fs::path moved = tree->root() / "moved";
  const struct Case {
    const char* what;
    // A nested value such as "temp_data/cookies" makes temp_data a real folder and only cookies
    // the link.
    const char* linked;  // the folder below the data folder that is a link to `moved`; "" for none
    const char* folder;  // below the data folder: the folder whose mode and owner are set
    P mode;
    bool givenAway;       // that folder is another user's
    bool fileIsLink;      // the cookie file is a link to a file of the user's own
    bool read;
  } cases[] = {
      {"linked temp_data", "temp_data", "temp_data", open, false, false, true},
      {"linked cookies", "temp_data/cookies", "temp_data/cookies", P::owner_all, false, false, true},
      {"linked folder of another user", "temp_data", "temp_data", open, true, false, false},
      {"folder of another user", "", "temp_data/cookies", open, true, false, false},
      {"world-writable linked folder", "temp_data/cookies", "temp_data/cookies", P::all | P::sticky_bit, false,
       false, false},
      {"group-writable folder", "", "temp_data", open | P::group_write, false, false, false},
      {"world-writable data folder", "", "", open | P::others_write, false, false, false},
      {"cookie file a link", "", "temp_data", open, false, true, false},
  };
  // The state is rebuilt from scratch for each case, so a mode, owner or link left by one case
  // cannot decide the next.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // chown to another user needs root. Without it the case is reported as a failure instead of
    // passing unchecked.
    if (c.givenAway && geteuid() != 0) {
      ADD_FAILURE() << "only root can give a folder to another user";
      continue;
    }
    // A case can make the data folder world-writable, so its mode is put back to 0755 before each
    // case.
    fs::remove_all(data / "temp_data");
    fs::remove_all(moved);
    fs::permissions(data, open);
    const fs::path file = tree->CookieFile();
    // *c.linked is false only for "".
    if (*c.linked) {
      fs::create_directories((data / c.linked).parent_path());
      fs::create_directory(moved);
      fs::create_directory_symlink(moved, data / c.linked);
    }
    // When a link is on the way, these folders and the cookie file are created through it, inside
    // moved.
    fs::create_directories(file.parent_path());
    const std::string record = CookieRecord("sid", "right", ".ostrivel.example");
    if (c.fileIsLink) {
      // own.txt is written in the tree's root, beside moved, and the cookie file becomes a
      // symbolic link to it.
      std::ofstream(moved.parent_path() / "own.txt", std::ios::binary) << record;
      fs::create_symlink(moved.parent_path() / "own.txt", file);
    } else {
      tree->WriteCookieFile(record);
    }
    // fs::permissions follows symbolic links, so for a linked folder the mode lands on moved, the
    // folder the library reaches. An empty folder means the data folder itself, for example open |
    // others_write, which is 0757.
    fs::permissions(data / c.folder, c.mode);
    if (c.givenAway) {
      // 65534 is used for both uid and gid; the check requires that chown succeeds.
      ASSERT_EQ(chown((data / c.folder).c_str(), 65534, 65534), 0);
    }
    // A refused folder must behave exactly like a missing file: empty header, notice printed.
    const Sent sent = CookieSent();
    EXPECT_EQ(sent.cookie, c.read ? "sid=right;" : "");
    EXPECT_EQ(sent.printed, c.read ? "" : kNoCookieFile);
  }
  // moved, own.txt and the data folder's mode are restored, so later tests find the tree as the
  // fixture made it.
  fs::remove_all(moved);
  fs::remove(tree->root() / "own.txt");
  fs::permissions(data, open);
}

// Only the file the login window keeps is the session: the user's own, mode 0600, one name. An old
// file it could neither remove nor replace is no session, whoever may read it.
TEST_F(GraphqlExports, CookieFileIsReadOnlyWhenItIsTheFileTheWriterKeeps) {
  using P = fs::perms;
  // own is 0600. Only that exact mode is read: 0400, 0644 and 0700 are each refused.
  const P own = P::owner_read | P::owner_write;
  const struct Case {
    const char* what;
    P mode;
    bool givenAway;   // another user's
    bool secondName;  // a hard link beside it
    bool read;
  } cases[] = {
      {"own 0600 file", own, false, false, true},
      {"0400 file", P::owner_read, false, false, false},
      {"0644 file", own | P::group_read | P::others_read, false, false, false},
      {"0700 file", P::owner_all, false, false, false},
      {"another user's 0600 file", own, true, false, false},
      {"file with a second name", own, false, true, false},
  };
  const fs::path file = tree->CookieFile();
  const fs::path other = file.parent_path() / "other-name.txt";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.givenAway && geteuid() != 0) {
      ADD_FAILURE() << "only root can give a file to another user";
      continue;
    }
    // The hard link from an earlier case is removed, and the file is written again before its mode
    // and owner are set.
    fs::remove(other);
    tree->WriteCookieFile(CookieRecord("sid", "old-account", ".ostrivel.example"));
    fs::permissions(file, c.mode);
    if (c.givenAway) {
      ASSERT_EQ(chown(file.c_str(), 65534, 65534), 0);
    }
    // A second hard link raises the link count to two, and the file is then refused.
    if (c.secondName) fs::create_hard_link(file, other);
    const Sent sent = CookieSent();
    EXPECT_EQ(sent.cookie, c.read ? "sid=old-account;" : "");
    EXPECT_EQ(sent.printed, c.read ? "" : kNoCookieFile);
  }
  // The file is removed, so a case's mode or owner cannot reach later tests.
  fs::remove(other);
  fs::remove(file);
}

// A null pointer is read as an empty text. Null task ids give an empty list, not a list with one
// empty id.
TEST_F(GraphqlExports, NullTextsReadAsEmpty) {
  Export<decltype(CreateStreamBranch)>("CreateStreamBranch")(0, nullptr, nullptr, nullptr);
  EXPECT_EQ(LastDocument(),
            "mutation { branchCreate(branch: {streamId: \"\", name: \"\", description: \"\"}) }");
  Take(Export<decltype(CreateStreamBranchCommit)>("CreateStreamBranchCommit")(
      0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0));
  EXPECT_NE(LastDocument().find("taskIds: []"), std::string::npos);
  Take(Export<decltype(GetStreamBranches)>("GetStreamBranches")(0, nullptr, 1));
  Take(Export<decltype(GetStreamBranchByType)>("GetStreamBranchByType")(0, nullptr, 1));
  Export<decltype(DeleteStreamBranch)>("DeleteStreamBranch")(0, nullptr, nullptr);
  Export<decltype(DeleteUserStream)>("DeleteUserStream")(0, nullptr);
  Export<decltype(CreateUserStream)>("CreateUserStream")(0, nullptr, nullptr);
  // All seven calls sent a request: null arguments are never refused the way invalid UTF-8 is.
  EXPECT_EQ(service().Requests().size(), 7u);
}

// Two calls with the same reply return distinct blocks with equal text. The caller owns each
// block, and the test frees both with delete[].
TEST_F(GraphqlExports, EveryCallReturnsANewBlock) {
  service().SetDefault({200, "same"});
  char* a = Export<decltype(GetUserStreams)>("GetUserStreams")(0, 1);
  char* b = Export<decltype(GetUserStreams)>("GetUserStreams")(0, 1);
  EXPECT_NE(a, b);
  EXPECT_STREQ(a, "same");
  EXPECT_STREQ(b, "same");
  delete[] a;
  delete[] b;
}

TEST_F(CommonLibTest, UntrustedCertificateFailsLikeNoHost) {
  ServiceStandIn impostor(nullptr);  // self-signed
  setenv("OSTRIVEL_HOST_PRODUCTION", impostor.host().c_str(), 1);
  Reload();
  setenv("OSTRIVEL_HOST_PRODUCTION", service().host().c_str(), 1);
  EXPECT_EQ(Take(Export<decltype(GetUserStreams)>("GetUserStreams")(0, 1)), "");
  EXPECT_STREQ(Export<decltype(SendRenderCommit)>("SendRenderCommit")(0, "c"), "Failed");
  // The impostor received no HTTP request, so the failed certificate check ended the call before
  // any request was sent.
  EXPECT_TRUE(impostor.Requests().empty());
}

TEST_F(CommonLibTest, TheServersNameIsCheckedInItsAlternativeNamesOnly) {
  // Each case issues a certificate with its own common name and alternative names, then expects
  // the reply, and exactly one request, only when the case is marked accepted.
  for (const auto& c : kNameCheckCases) {
    SCOPED_TRACE(c.what);
    ServiceStandIn named(ServiceWorld::Get().ca().IssueServerCert(c.commonName, c.altNames));
    named.SetDefault({200, "{\"data\":{}}"});
    setenv("OSTRIVEL_HOST_PRODUCTION", named.host(c.host).c_str(), 1);
    Reload();
    setenv("OSTRIVEL_HOST_PRODUCTION", service().host().c_str(), 1);
    EXPECT_EQ(Take(Export<decltype(GetUserStreams)>("GetUserStreams")(0, 1)), c.accepted ? "{\"data\":{}}" : "");
    EXPECT_EQ(named.Requests().size(), c.accepted ? 1u : 0u);
  }
}

TEST_F(CommonLibTest, RefusedConnectionFailsAtOnce) {
  int port;
  {
    ServiceStandIn gone(&ServiceWorld::Get().ca());
    port = gone.port();
  }
  setenv("OSTRIVEL_HOST_PRODUCTION", ("127.0.0.1:" + std::to_string(port)).c_str(), 1);
  Reload();
  setenv("OSTRIVEL_HOST_PRODUCTION", service().host().c_str(), 1);
  // A refused connection gives "" for both calls, the same result as any other failure.
  EXPECT_EQ(Take(Export<decltype(GetUserAccountName)>("GetUserAccountName")(0)), "");
  EXPECT_EQ(Take(Export<decltype(CreateStreamBranchCommit)>("CreateStreamBranchCommit")(
                0, "s", "b", "o", "m", "a", "", 0)),
            "");
}

// The service answers only when the call is over, or after a minute: with the
// read time-out of the settings (1 s) the call gives up first; with the
// fixture's it would get the late answer.
TEST_F(CommonLibTest, ReadTimeoutComesFromSettings) {
  // The library is reloaded with a read time-out of 1 s from the settings.
  ReloadWith({{"OSTRIVEL_READ_TIMEOUT", "1"}});
  std::promise<void> callOver;
  // The handler holds a shared_future by value and waits at most a minute on it.
  service().SetHandler([over = callOver.get_future().share()](const httplib::Request&,
                                                              httplib::Response& res) {
    over.wait_for(std::chrono::minutes(1));
    res.set_content("late", "text/plain");
    return true;
  });
  // The call gives up after its read time-out and returns "" while the handler is still waiting.
  EXPECT_EQ(Take(Export<decltype(GetUserStreams)>("GetUserStreams")(0, 1)), "");
  // Releasing the handler lets the server thread finish instead of waiting out the full minute.
  callOver.set_value();
  // The request arrived exactly once: a timed-out call is not retried.
  EXPECT_EQ(service().RequestsTo("/ostrivel/graphql").size(), 1u);
}

class RenderExports : public CommonLibTest {};

TEST_F(RenderExports, OpenRenderViewerOutcomes) {
  struct Case {
    const char* name;
    Reply reply;
    const char* result;
    std::string url;  // empty: nothing opened
  } cases[] = {
      {"full reply", {200, R"({"d":{"obsRenderDesignId":"rd1","bizTypeId":5,"scenarioId":7}})"},
       "Success", "/pub/tool/render/instant-design-render?renderdesignid=rd1&biztypeid=5&scenarioid=7"},
      {"no bizTypeId", {200, R"({"d":{"obsRenderDesignId":"rd1"}})"}, "Success",
       "/pub/tool/render/instant-design-render?renderdesignid=rd1&biztypeid=38&scenarioid=0"},
      {"float and bool", {200, R"({"d":{"obsRenderDesignId":"rd","bizTypeId":12.7,"scenarioId":true}})"},
       "Success", "/pub/tool/render/instant-design-render?renderdesignid=rd&biztypeid=12&scenarioid=1"},
      {"bad scenario keeps biz", {200, R"({"d":{"obsRenderDesignId":"rd","bizTypeId":4,"scenarioId":"x"}})"},
       "Success", "/pub/tool/render/instant-design-render?renderdesignid=rd&biztypeid=4&scenarioid=0"},
      {"blanks and ampersands", {200, R"({"d":{"obsRenderDesignId":"a b&c=d","bizTypeId":1,"scenarioId":2}})"},
       "Success", "/pub/tool/render/instant-design-render?renderdesignid=a%20b%26c%3Dd&biztypeid=1&scenarioid=2"},
      {"empty id", {200, R"({"d":{"obsRenderDesignId":""}})"}, "Failed", ""},
      {"numeric id", {200, R"({"d":{"obsRenderDesignId":5}})"}, "Failed", ""},
      {"no d", {200, R"({})"}, "Failed", ""},
      {"array", {200, R"([1])"}, "Failed", ""},
      {"not json", {200, "<html>"}, "Failed", ""},
      {"status 201", {201, R"({"d":{"obsRenderDesignId":"rd1"}})"}, "Failed", ""},
      {"huge float", {200, R"({"d":{"obsRenderDesignId":"rd","bizTypeId":1e300}})"}, "Success",
       "/pub/tool/render/instant-design-render?renderdesignid=rd&biztypeid=38&scenarioid=0"},
      {"integer beyond int", {200, R"({"d":{"obsRenderDesignId":"rd","bizTypeId":4294967335}})"},
       "Success", "/pub/tool/render/instant-design-render?renderdesignid=rd&biztypeid=38&scenarioid=0"},
  };
  for (const auto& c : cases) {
    ServiceWorld::Get().ResetAll();
    service().Script("POST", "/ostrivel/getRenderDesign", {c.reply});
    // Arguments: environment 0, link type 1, stream "s 1", branch "b&2". Both texts are
    // form-escaped in the body, giving s%201 and b%262.
    EXPECT_STREQ(Export<decltype(OpenRenderViewer)>("OpenRenderViewer")(0, 1, "s 1", "b&2"), c.result)
        << c.name;
    // One opened URL is requested when the case expects one, and none otherwise.
    auto urls = ServiceWorld::Get().OpenedUrls(c.url.empty() ? 0 : 1);
    if (c.url.empty()) {
      EXPECT_TRUE(urls.empty()) << c.name;
    } else {
      ASSERT_EQ(urls.size(), 1u) << c.name;
      // With environment 0 the page opens on the production host, and its id is escaped (a b&c=d
      // becomes a%20b%26c%3Dd).
      EXPECT_EQ(urls[0], "https://" + service().host() + c.url) << c.name;
    }
    auto reqs = service().RequestsTo("/ostrivel/getRenderDesign");
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].body, "streamId=s%201&branchId=b%262&linkType=1");
    EXPECT_EQ(reqs[0].Header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(reqs[0].Header("Cookie"), kCookie);
  }
}

// Only link type 2 chooses the other page; 0, 3 and -1 all open the render page.
TEST_F(RenderExports, LinkTypeChoosesPage) {
  const std::pair<int, const char*> cases[] = {
      {2, "/pub/tessar/fenrix/instant-design-page?renderdesignid="},
      {0, "/pub/tool/render/instant-design-render?renderdesignid="},
      {3, "/pub/tool/render/instant-design-render?renderdesignid="},
      {-1, "/pub/tool/render/instant-design-render?renderdesignid="}};
  for (const auto& [linkType, page] : cases) {
    ServiceWorld::Get().ResetAll();
    // Environment 1 opens on the beta host. The apostrophe in "x'y" is kept unescaped, and biz -3
    // is written unchanged.
    Export<decltype(OpenBrowser)>("OpenBrowser")(1, linkType, "x'y", -3, 0);
    auto urls = ServiceWorld::Get().OpenedUrls(1);
    ASSERT_EQ(urls.size(), 1u);
    EXPECT_EQ(urls[0], "https://" + service(Host::Beta).host() + page + "x'y&biztypeid=-3&scenarioid=0");
  }
  ServiceWorld::Get().ResetAll();
  // A null id with environment 2 still opens exactly one page.
  Export<decltype(OpenBrowser)>("OpenBrowser")(2, 1, nullptr, 0, 0);
  EXPECT_EQ(ServiceWorld::Get().OpenedUrls(1).size(), 1u);
}

TEST_F(RenderExports, AccountNameOutcomes) {
  const std::pair<Reply, std::string> cases[] = {
      {{200, R"({"user":{"email":"a@b.c","telePhone":"123","userName":"u"}})"}, "a@b.c"},
      {{200, R"({"user":{"email":"","telePhone":"123"}})"}, ""},
      {{200, R"({"user":{"email":null,"telePhone":"123"}})"}, ""},
      {{200, R"({"user":{"telePhone":"123","userName":"u"}})"}, "123"},
      {{200, R"({"user":{"userName":"\u5f20\u4e09"}})"}, "\xE5\xBC\xA0\xE4\xB8\x89"},
      {{200, R"({"user":{"userName":7}})"}, ""},
      {{200, R"({"user":{}})"}, ""},
      {{200, R"({"user":"x"})"}, ""},
      {{200, R"([])"}, ""},
      {{200, "not json"}, ""},
      {{404, R"({"user":{"email":"a"}})"}, ""},
  };
  for (const auto& [reply, expected] : cases) {
    service().Script("POST", "/api/info/global", {reply});
    EXPECT_EQ(Take(Export<decltype(GetUserAccountName)>("GetUserAccountName")(0)), expected) << reply.body;
  }
  // The account request is a POST with an empty body and no Content-Type, and it still carries the
  // cookie.
  auto reqs = service().RequestsTo("/api/info/global");
  EXPECT_EQ(reqs.back().body, "");
  EXPECT_FALSE(reqs.back().HasHeader("Content-Type"));
  EXPECT_EQ(reqs.back().Header("Cookie"), kCookie);
}

TEST_F(RenderExports, SendRenderCommitOutcomes) {
  // "Success" needs status 200 and a JSON true at "d"; the string "true", the number 1, a missing
  // key, non-JSON or status 500 each give "Failed".
  const std::pair<Reply, const char*> cases[] = {
      {{200, R"({"d":true})"}, "Success"},   {{200, R"({"d":false})"}, "Failed"},
      {{200, R"({"d":"true"})"}, "Failed"},  {{200, R"({"d":1})"}, "Failed"},
      {{200, R"({})"}, "Failed"},            {{200, "nope"}, "Failed"},
      {{500, R"({"d":true})"}, "Failed"},
  };
  for (const auto& [reply, expected] : cases) {
    service().Script("POST", "/ostrivel/render", {reply});
    EXPECT_STREQ(Export<decltype(SendRenderCommit)>("SendRenderCommit")(0, "c 1&x"), expected) << reply.body;
  }
  auto reqs = service().RequestsTo("/ostrivel/render");
  // The commit id is form-escaped: "c 1&x" is sent as commitId=c%201%26x.
  EXPECT_EQ(reqs.back().body, "commitId=c%201%26x");
  EXPECT_EQ(reqs.back().Header("Content-Type"), "application/x-www-form-urlencoded");
  service().Script("POST", "/ostrivel/render", {{200, R"({"d":true})"}});
  // A null commit id is sent as an empty value and still succeeds when the reply says true.
  EXPECT_STREQ(Export<decltype(SendRenderCommit)>("SendRenderCommit")(0, nullptr), "Success");
  EXPECT_EQ(service().RequestsTo("/ostrivel/render").back().body, "commitId=");
}

// CosTest is called once and must send no request to the service.
TEST_F(CommonLibTest, CosTestDoesNothing) {
  Export<decltype(CosTest)>("CosTest")();
  EXPECT_TRUE(service().Requests().empty());
}

}  // namespace
}  // namespace testsupport
