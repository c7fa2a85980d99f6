/*
 * Maps a ServiceEnvironment number to a host name from the shared settings.
 */
#include "service_host.h"

#include "settings.h"

namespace ostrivel {

std::string HostForEnvironment(int environment) {
  const auto& s = Settings::Get();
  switch (environment) {
    case 1: return s.hostBeta;
    case 2: return s.hostTest;
    default: return s.hostProduction;
  }
}

}  // namespace ostrivel
