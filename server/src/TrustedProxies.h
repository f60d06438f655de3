#pragma once
// The reverse proxies (addresses or networks) whose X-Forwarded-For the server believes. A
// request from any other peer is that peer's own; one from a trusted proxy is the client's
// that the chain names: read from the right (the hop nearest the server), the first address
// that is not itself a trusted proxy. Addresses further left were written by the client and
// prove nothing. Empty (the default): no forwarded header is believed.

#include <boost/asio/ip/network_v4.hpp>
#include <boost/asio/ip/network_v6.hpp>
#include <string>
#include <vector>

namespace sbs {

class TrustedProxies {
 public:
  // Adds "10.0.0.7", "10.0.0.0/8", "::1" or "fd00::/8"; false with `error` for anything else.
  bool Add(const std::string& entry, std::string& error);
  bool Empty() const { return v4_.empty() && v6_.empty(); }
  bool Trusts(const std::string& address) const;
  // The client's address for a request from `peer` carrying these X-Forwarded-For values
  // (in the order of the headers).
  std::string ClientOf(const std::string& peer, const std::vector<std::string>& forwarded) const;

 private:
  std::vector<boost::asio::ip::network_v4> v4_;
  std::vector<boost::asio::ip::network_v6> v6_;
};

}  // namespace sbs
