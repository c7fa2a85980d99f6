#pragma once
#include <string>

namespace ostrivel {

// Runs the URL opener setting with the URL as its one argument, no shell in
// between, and waits for it to hand the URL on. False when it could not start.
bool OpenUrl(const std::string& url);

}  // namespace ostrivel
