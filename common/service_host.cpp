#include "service_host.h"

#include "settings.h"

std::string HostForEnvironment(int environment) {
  const auto& s = ostrivel::Settings::Get();
  switch (environment) {
    case 1: return s.hostBeta;
    case 2: return s.hostTest;
    default: return s.hostProduction;
  }
}
