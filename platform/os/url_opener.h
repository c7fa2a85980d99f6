#pragma once
#include <string>

namespace ostrivel {

// Starts the URL opener setting with the URL as its one argument, no shell in
// between, and returns once it runs, without waiting for it to end. The opener
// gets /dev/null as standard streams and no other descriptor of the host, and
// is not left as a child. False when it could not start.
bool OpenUrl(const std::string& url);

}  // namespace ostrivel
