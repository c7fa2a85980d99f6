#include "common_fixture.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

namespace testsupport {

namespace {
// Registered before main runs, so the settings exist before any library loads.
ServiceWorld* const world = static_cast<ServiceWorld*>(
    ::testing::AddGlobalTestEnvironment(&ServiceWorld::Get()));
}  // namespace

ServiceWorld& ServiceWorld::Get() {
  static ServiceWorld* instance = new ServiceWorld;  // owned by gtest once registered
  return *instance;
}

void ServiceWorld::SetUp() {
  (void)world;
  dir_ = NewTempDir("world");
  ca_ = std::make_unique<TestCa>();
  for (auto& s : services_) s = std::make_unique<ServiceStandIn>(ca_.get());
  const std::string opener = (dir_ / "open-url").string();
  // It lists its descriptors, waits while "hold-opener" exists, then records its URL.
  std::ofstream(opener) << "#!/bin/sh\nls /proc/$$/fd > \"" << (dir_ / "opener-fds.txt").string()
                        << "\"\nwhile [ -e \"" << (dir_ / "hold-opener").string()
                        << "\" ]; do sleep 0.05; done\nprintf '%s\\n' \"$1\" >> \""
                        << (dir_ / "opened.txt").string() << "\"\n";
  fs::permissions(opener, fs::perms::owner_all);
  setenv("OSTRIVEL_HOST_PRODUCTION", service(Host::Production).host().c_str(), 1);
  setenv("OSTRIVEL_HOST_BETA", service(Host::Beta).host().c_str(), 1);
  setenv("OSTRIVEL_HOST_TEST", service(Host::Test).host().c_str(), 1);
  setenv("OSTRIVEL_CA_BUNDLE", ca_->WritePem((dir_ / "ca.pem").string()).c_str(), 1);
  setenv("OSTRIVEL_URL_OPENER", opener.c_str(), 1);
  setenv("OSTRIVEL_COOKIE_DOMAIN", ".ostrivel.example", 1);
  // Time-outs that catch a dead service well within the test's five minutes,
  // and that a busy machine running the sanitizers never reaches on a working
  // one: there a 49 MiB body waits for seconds while the stand-in copies what
  // it has read. The tests of the time-outs set their own, against a service
  // that does not answer.
  setenv("OSTRIVEL_CONNECT_TIMEOUT", "60", 1);
  setenv("OSTRIVEL_READ_TIMEOUT", "120", 1);
  setenv("OSTRIVEL_WRITE_TIMEOUT", "60", 1);
}

void ServiceWorld::TearDown() {
  for (auto& s : services_) s.reset();
  fs::remove_all(dir_);
}

std::vector<std::string> ServiceWorld::OpenedUrls(size_t count) const {
  // The opener runs on its own after the export returned: wait for its lines.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (;;) {
    std::vector<std::string> urls;
    std::ifstream in(dir_ / "opened.txt");
    for (std::string line; std::getline(in, line);) urls.push_back(line);
    if (urls.size() >= count || std::chrono::steady_clock::now() > until) return urls;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

void ServiceWorld::ResetAll() {
  for (auto& s : services_) s->Reset();
  fs::remove(dir_ / "opened.txt");
}

void CommonLibTest::SetUp() {
  ServiceWorld::Get().ResetAll();
  Reload();
}

void CommonLibTest::Reload() {
  lib.reset();
  tree = std::make_unique<BpyTree>(std::vector<std::string>{"ostrivel_common.so", "libwinhost.so"},
                                   "common");
  tree->WriteCookieFile(CookieRecord("sid", "s3cr3t-session", ".ostrivel.example"));
  lib = std::make_unique<LoadedLibrary>(tree->bin() / "ostrivel_common.so");
}

void CommonLibTest::ReloadWith(
    std::initializer_list<std::pair<const char*, std::string>> settings) {
  std::vector<std::pair<const char*, std::optional<std::string>>> kept;
  for (const auto& [name, value] : settings) {
    const char* old = std::getenv(name);
    kept.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    setenv(name, value.c_str(), 1);
  }
  Reload();
  for (const auto& [name, old] : kept) {
    if (old) setenv(name, old->c_str(), 1);
    else unsetenv(name);
  }
}

void CommonLibTest::TearDown() { lib.reset(); }

std::string CommonLibTest::Take(char* text) {
  EXPECT_NE(text, nullptr);
  if (!text) return "<null>";
  std::string s(text);
  delete[] text;
  return s;
}

}  // namespace testsupport
