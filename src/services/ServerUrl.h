#pragma once
// A cloud server's address: "https://host[:port]", or "http://host[:port]" to this machine only
// (127.0.0.1, localhost or [::1]), since the requests carry the app's and the player's tokens.
// It names the server alone: the client sends its requests to the server's own paths, so an
// address with a path, query, fragment or user name cannot be used; trailing slashes are dropped.

#include <string>

namespace services {

// Checks `url` and drops its trailing slashes. Returns "" when it can be used, else the reason
// (to follow the setting's name in an error line).
std::string NormalizeServerUrl(std::string& url);

}  // namespace services
