/*
 * Works out which address a request counts as coming from. Add sorts configured entries into one
 * list of networks for IPv4 and one for IPv6, and Trusts searches the list of the address's own
 * family. ClientOf relies on Trusts twice: for the peer, then for each forwarded hop it reaches.
 */
#include "TrustedProxies.h"

#include <boost/asio/ip/address.hpp>

namespace sbs {

namespace ip = boost::asio::ip;

namespace {

// The address in `text` (an IPv4 address mapped into IPv6 as the IPv4 one); false if none.
bool ParseAddress(const std::string& text, ip::address& out) {
  boost::system::error_code ec;
  out = ip::make_address(text, ec);
  if (ec) return false;
  if (out.is_v6() && out.to_v6().is_v4_mapped())
    out = ip::make_address_v4(ip::v4_mapped, out.to_v6());
  return true;
}

std::string Trimmed(const std::string& s) {
  size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
  return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

}  // namespace

bool TrustedProxies::Add(const std::string& entry, std::string& error) {
  size_t slash = entry.find('/');
  ip::address a;
  if (!ParseAddress(entry.substr(0, slash), a)) {
    error = "\"" + entry + "\" is not an IP address or network";
    return false;
  }
  int maxBits = a.is_v4() ? 32 : 128, bits = maxBits;
  if (slash != std::string::npos) {
    std::string n = entry.substr(slash + 1);
    // At most three digits reach stoi, so it cannot throw.
    if (n.empty() || n.size() > 3 || n.find_first_not_of("0123456789") != std::string::npos ||
        (bits = std::stoi(n)) > maxBits) {
      error = "\"" + entry + "\" has a bad prefix length";
      return false;
    }
  }
  if (a.is_v4())
    v4_.push_back(ip::network_v4(a.to_v4(), static_cast<unsigned short>(bits)).canonical());
  else
    v6_.push_back(ip::network_v6(a.to_v6(), static_cast<unsigned short>(bits)).canonical());
  return true;
}

bool TrustedProxies::Trusts(const std::string& address) const {
  ip::address a;
  if (Empty() || !ParseAddress(address, a)) return false;
  if (a.is_v4()) {
    // is_subnet_of holds only for a strictly longer prefix, so the equality test is what matches a
    // /32 entry.
    ip::network_v4 host(a.to_v4(), 32);
    for (auto& n : v4_)
      if (host == n || host.is_subnet_of(n)) return true;
  } else {
    ip::network_v6 host(a.to_v6(), 128);
    for (auto& n : v6_)
      if (host == n || host.is_subnet_of(n)) return true;
  }
  return false;
}

std::string TrustedProxies::ClientOf(const std::string& peer,
                                     const std::vector<std::string>& forwarded) const {
  if (!Trusts(peer)) return peer;
  std::vector<std::string> hops;
  for (auto& header : forwarded) {
    size_t start = 0;
    for (;;) {
      size_t comma = header.find(',', start);
      hops.push_back(Trimmed(header.substr(start, comma - start)));
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
  }
  std::string client = peer;
  for (auto it = hops.rbegin(); it != hops.rend(); ++it) {
    ip::address a;
    // A hop that is not an address was not written by a proxy we trust: stop at the last
    // one that was.
    if (!ParseAddress(*it, a)) break;
    client = a.to_string();
    if (!Trusts(client)) break;
  }
  return client;
}

}  // namespace sbs
