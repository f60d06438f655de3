#pragma once
// One HTTP request and its answer as the API sees them, free of the HTTP library that carries
// them: the transport fills an HttpRequest in and writes the HttpResponse out.

#include <string>
#include <utility>
#include <vector>

namespace sbs {

struct HttpRequest {
  std::string method;                                        // "GET", "POST", ...
  std::string target;                                        // as sent: path and query
  std::string path;                                          // the target's path, percent-decoded
  std::vector<std::pair<std::string, std::string>> params;   // the query, decoded, in order
  std::vector<std::pair<std::string, std::string>> headers;  // as sent, in order
  std::string body;
  std::string remoteAddress;         // the client's IP address, as text
  std::vector<std::string> matches;  // the route's captures: [0] the whole path, then groups

  // The first header of that name (names compare without case); "" when absent.
  std::string Header(const std::string& name) const;
  bool HasParam(const std::string& name) const;
  // The first value of ?name=; "" when absent.
  std::string Param(const std::string& name) const;

  // Splits `target` into path and params (percent-decoding; '+' is a space in the query).
  void SetTarget(std::string t);
};

struct HttpResponse {
  int status = 200;
  std::string contentType;  // none when empty
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;  // further headers
};

}  // namespace sbs
