#pragma once
// The world of the service-client tests: a test CA, three HTTPS stand-ins
// (production, beta, test host), a URL opener that records, and the settings
// that point the libraries at them.
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

#include "bpy_tree.h"
#include "service_stand_in.h"

namespace testsupport {

enum class Host { Production, Beta, Test };

class ServiceWorld : public ::testing::Environment {
 public:
  static ServiceWorld& Get();
  void SetUp() override;
  void TearDown() override;

  ServiceStandIn& service(Host h = Host::Production) { return *services_[static_cast<int>(h)]; }
  const TestCa& ca() const { return *ca_; }
  const fs::path& dir() const { return dir_; }
  // URLs the opener was given, in order, once there are at least `count` of them.
  std::vector<std::string> OpenedUrls(size_t count) const;
  void ResetAll();

 private:
  std::unique_ptr<TestCa> ca_;
  std::unique_ptr<ServiceStandIn> services_[3];
  fs::path dir_;
};

// A fresh copy of ostrivel_common loaded from a bpy_ostrivel tree, with a
// session cookie file for the maker's domain.
class CommonLibTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  ServiceStandIn& service(Host h = Host::Production) { return ServiceWorld::Get().service(h); }
  // Loads another copy of the library (after a change of settings).
  void Reload();
  // Reloads with these settings, then puts the environment back as it was.
  void ReloadWith(std::initializer_list<std::pair<const char*, std::string>> settings);

  template <class Fn>
  Fn* Export(const char* name) { return lib->Get<Fn>(name); }
  // Takes over a new-text block.
  static std::string Take(char* text);

  std::unique_ptr<BpyTree> tree;
  std::unique_ptr<LoadedLibrary> lib;
  static constexpr const char* kCookie = "sid=s3cr3t-session;";
};

}  // namespace testsupport
