#pragma once
#include <string>

namespace ostrivel {

// ServiceEnvironment: 1 the beta host, 2 the test host, anything else production.
std::string HostForEnvironment(int environment);

}  // namespace ostrivel
