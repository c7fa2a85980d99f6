#pragma once
#include <string>

namespace ostrivel {

// Environment settings, read once when a library loads and read-only afterwards.
struct Settings {
  std::string hostProduction;
  std::string hostBeta;
  std::string hostTest;
  std::string cookieDomain;
  std::string caBundle;  // empty: the system's roots
  int connectTimeoutSeconds;
  int readTimeoutSeconds;
  int writeTimeoutSeconds;
  std::string cosEndpoint;
  std::string cosDebugFile;
  std::string meshDebugFile;
  std::string urlOpener;

  static Settings FromEnvironment();
  // The library's copy, taken at first use (the load-time entry forces that use).
  static const Settings& Get();
};

}  // namespace ostrivel
