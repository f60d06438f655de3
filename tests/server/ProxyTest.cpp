// The server behind a reverse proxy: X-Forwarded-For names the client only when the peer is
// a configured proxy (read from the right, past the proxies), the per-address limits then
// count that client, and the proxy's own connections are not held to the per-address cap.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "ServerFixture.h"
#include "TrustedProxies.h"

namespace sbtest {
namespace {

TEST(TrustedProxiesTest, NamesTheClientOnlyThroughTrustedHops) {
  sbs::TrustedProxies p;
  std::string why;
  ASSERT_TRUE(p.Add("10.0.0.0/8", why)) << why;
  ASSERT_TRUE(p.Add("127.0.0.1", why)) << why;
  ASSERT_TRUE(p.Add("fd00::/8", why)) << why;
  struct Case {
    std::string peer;
    std::vector<std::string> forwarded;
    std::string client;
  };
  const std::vector<Case> cases = {
      {"203.0.113.9", {"198.51.100.1"}, "203.0.113.9"},  // not a proxy: its own address
      {"127.0.0.1", {}, "127.0.0.1"},                    // a proxy that names nobody
      {"127.0.0.1", {"198.51.100.1"}, "198.51.100.1"},
      {"::ffff:127.0.0.1", {"198.51.100.1"}, "198.51.100.1"},    // IPv4 seen through IPv6
      {"127.0.0.1", {"6.6.6.6, 198.51.100.1"}, "198.51.100.1"},  // the client's own claim
      {"127.0.0.1", {"6.6.6.6", "198.51.100.1, 10.1.2.3"}, "198.51.100.1"},  // two proxies
      {"127.0.0.1", {"10.9.9.9, 10.1.2.3"}, "10.9.9.9"},                     // nothing but proxies
      {"127.0.0.1", {"6.6.6.6, unknown"}, "127.0.0.1"},                      // a hop no proxy wrote
      {"fd00::5", {" 2001:db8::7 "}, "2001:db8::7"},
  };
  for (auto& c : cases)
    EXPECT_EQ(p.ClientOf(c.peer, c.forwarded), c.client) << c.peer << " " << c.forwarded.size();
  for (std::string bad : {"10.0.0.0/33", "10.0.0.1/", "localhost", "10.0.0.0/x", ""})
    EXPECT_FALSE(p.Add(bad, why)) << bad;
  sbs::TrustedProxies none;
  EXPECT_EQ(none.ClientOf("127.0.0.1", {"198.51.100.1"}), "127.0.0.1");
}

TEST(TrustedProxiesTest, ABadEntryInTheSettingsIsAnErrorNamingIt) {
  sbs::ServerSettings s;
  std::vector<std::string> errors;
  EXPECT_TRUE(sbs::ServerSettings::LoadText("[server]\ntrusted_proxies = [\"10.0.0.0/8\"]\n", "t",
                                            s, errors));
  EXPECT_FALSE(sbs::ServerSettings::LoadText(
      "[server]\ntrusted_proxies = [\"10.0.0.0/8\", \"proxy.internal\"]\n", "t", s, errors));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("server.trusted_proxies"), std::string::npos) << errors[0];
  EXPECT_NE(errors[0].find("proxy.internal"), std::string::npos) << errors[0];
}

class ProxyTest : public ServerTest {
 protected:
  Reply LoginFrom(const std::string& forwardedFor, const std::string& unionId) {
    json body{{"unionId", unionId}, {"displayName", "玩家"}, {"accountToken", "acct-" + unionId}};
    httplib::Headers h{{"X-Client-Id", appId}, {"X-Client-Token", appToken}};
    if (!forwardedFor.empty()) h.emplace("X-Forwarded-For", forwardedFor);
    auto r = client->Post("/v1/sessions", h, body.dump(), "application/json");
    if (!r) return {};
    return {r->status, json::parse(r->body, nullptr, false)};
  }
};

TEST_P(ProxyTest, LimitsCountTheForwardedClientOnlyBehindATrustedProxy) {
  StartServer([](sbs::ServerSettings& s) { s.loginsPerMinute = 1; });
  // Trusting nobody (the default), the header changes nothing: one address, one login.
  EXPECT_EQ(LoginFrom("198.51.100.1", "proxy-a").status, 200);
  EXPECT_EQ(LoginFrom("198.51.100.2", "proxy-a").status, 429);

  StartServer([](sbs::ServerSettings& s) {
    s.loginsPerMinute = 1;
    s.trustedProxies = {"127.0.0.1"};
  });
  EXPECT_EQ(LoginFrom("198.51.100.1", "proxy-a").status, 200);
  EXPECT_EQ(LoginFrom("198.51.100.2", "proxy-a").status, 200);
  // A client that writes its own header is still counted at the address the proxy added.
  EXPECT_EQ(LoginFrom("192.0.2.50, 198.51.100.1", "proxy-a").status, 429);
}

TEST_P(ProxyTest, ATrustedProxyMayHoldMoreConnectionsThanTheCap) {
  StartServer([](sbs::ServerSettings& s) {
    s.maxConnectionsPerAddress = 2;
    s.trustedProxies = {"127.0.0.0/8"};
  });
  std::vector<int> fds;
  int answered = 0;
  const std::string request = "GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n";
  for (int i = 0; i < 6; ++i) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(server->Port()));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    fds.push_back(fd);
    ASSERT_EQ(send(fd, request.data(), request.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(request.size()));
  }
  char buf[512];
  for (int fd : fds) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 5000) == 1 && recv(fd, buf, sizeof buf, 0) > 12 &&
        std::string_view(buf + 9, 3) == "200")
      ++answered;
    close(fd);
  }
  EXPECT_EQ(answered, 6);
}

INSTANTIATE_TEST_SUITE_P(Storage, ProxyTest, ::testing::Values("sqlite", "cluster"), ModeName);

}  // namespace
}  // namespace sbtest
