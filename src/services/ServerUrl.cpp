/*
 * Takes the address apart from left to right (scheme, host, port) and refuses whatever is left
 * over; `url` is written only after every check has passed, so a refused text stays as it was.
 */
#include "services/ServerUrl.h"

#include <algorithm>

namespace services {

std::string NormalizeServerUrl(std::string& url) {
  const std::string kRule =
      "must be an https:// address (http:// only to 127.0.0.1, localhost or [::1])";
  const bool https = url.rfind("https://", 0) == 0;
  if (!https && url.rfind("http://", 0) != 0) return kRule;
  std::string rest = url.substr(https ? 8 : 7);
  while (!rest.empty() && rest.back() == '/') rest.pop_back();

  // host: a bracketed IPv6 address or a name without the characters that end one
  size_t end = 0;
  if (!rest.empty() && rest[0] == '[') {
    end = rest.find(']');
    if (end == std::string::npos) return "is not an address (an unclosed [)";
    ++end;
  } else {
    end = rest.find_first_of(":/?#@[]");
    if (end == std::string::npos) end = rest.size();
  }
  const std::string host = rest.substr(0, end);
  if (host.empty() || host == "[]") return "names no server";
  std::string tail = rest.substr(end);
  if (!tail.empty() && tail[0] == ':') {
    // `n` counts the colon and the digits after it: ":8443" gives 5 and port "8443", a bare ":"
    // gives 1 and an empty port.
    const size_t n = std::min(tail.find_first_not_of("0123456789", 1), tail.size());
    const std::string port = tail.substr(1, n - 1);
    // The length test comes before std::stoi, which throws on an empty text or a number too big
    // for int.
    if (port.empty() || port.size() > 5 || std::stoi(port) < 1 || std::stoi(port) > 65535)
      return "has a port that is not a number from 1 to 65535";
    tail.erase(0, n);
  }
  if (!tail.empty())
    return "must be the server's address alone (scheme, host and port), without a path, query "
           "or user name";
  if (!https && host != "127.0.0.1" && host != "localhost" && host != "[::1]") return kRule;
  // Built from `rest`, which still holds the port; `tail` has lost it by now.
  url = (https ? "https://" : "http://") + rest;
  return "";
}

}  // namespace services
