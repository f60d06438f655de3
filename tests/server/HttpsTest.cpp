// HTTPS end to end: the game's HTTP cloud client against the server listening with TLS. A
// throw-away CA and certificates are made here with OpenSSL; the client trusts the CA through
// SSL_CERT_FILE, as it would trust the system's store.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <optional>
#include <thread>

#include "ServerFixture.h"
#include "httpcloud/HttpCloud.h"
#include "platform/engine.h"
#include "support/TempDir.h"

namespace sbtest {
namespace {

namespace fs = std::filesystem;

// ---- a small PKI: keys, certificates, PEM files
using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using Cert = std::unique_ptr<X509, decltype(&X509_free)>;

Key NewKey() {
  return Key(EVP_EC_gen("P-256"), EVP_PKEY_free);
}

void AddExt(X509* cert, X509V3_CTX& ctx, int nid, const char* value) {
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  ASSERT_NE(ext, nullptr) << value;
  X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
}

// A certificate for `key`, signed by `issuer` / `issuerKey` (or by itself when null). A CA when
// `san` is empty, else a server certificate for those subject alternative names.
Cert NewCert(const char* cn, const char* san, EVP_PKEY* key, X509* issuer, EVP_PKEY* issuerKey,
             long serial) {
  Cert c(X509_new(), X509_free);
  X509_set_version(c.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(c.get()), serial);
  X509_gmtime_adj(X509_getm_notBefore(c.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(c.get()), 86400);
  X509_set_pubkey(c.get(), key);
  X509_NAME* name = X509_get_subject_name(c.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(cn),
                             -1, -1, 0);
  X509_set_issuer_name(c.get(), issuer ? X509_get_subject_name(issuer) : name);
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer ? issuer : c.get(), c.get(), nullptr, nullptr, 0);
  bool ca = san[0] == '\0';
  AddExt(c.get(), ctx, NID_basic_constraints, ca ? "critical,CA:TRUE" : "critical,CA:FALSE");
  AddExt(c.get(), ctx, NID_key_usage,
         ca ? "critical,keyCertSign,cRLSign" : "critical,digitalSignature");
  if (!ca) {
    AddExt(c.get(), ctx, NID_ext_key_usage, "serverAuth");
    AddExt(c.get(), ctx, NID_subject_alt_name, san);
  }
  EXPECT_GT(X509_sign(c.get(), issuerKey ? issuerKey : key, EVP_sha256()), 0);
  return c;
}

void WritePem(const fs::path& path, X509* cert, EVP_PKEY* key) {
  BIO* bio = BIO_new_file(path.c_str(), "w");
  ASSERT_NE(bio, nullptr) << path;
  if (cert) PEM_write_bio_X509(bio, cert);
  if (key) PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
  BIO_free(bio);
}

// Forwards TCP connections, one at a time, from a port of its own to a server, counting them:
// shows how often the client connected. Retarget points it at another server once the current
// connection has been closed by the old one.
class CountingRelay {
 public:
  explicit CountingRelay(int target) : target_(target) {
    listen_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = Loopback(0);
    bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(listen_, 8);
    socklen_t len = sizeof a;
    getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { Run(); });
  }
  ~CountingRelay() {
    stop_ = true;
    thread_.join();
    close(listen_);
  }
  int Port() const { return port_; }
  int Connections() const { return connections_.load(); }
  void Retarget(int target) {
    target_ = target;
    for (int i = 0; i < 2000 && pumping_; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(pumping_) << "the old connection is still open";
  }

 private:
  static sockaddr_in Loopback(int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
  }
  void Run() {
    while (!stop_) {
      pollfd p{listen_, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) continue;
      int in = accept(listen_, nullptr, nullptr);
      if (in < 0) continue;
      ++connections_;
      pumping_ = true;
      int out = socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in a = Loopback(target_);
      if (connect(out, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) Pump(in, out);
      close(in);
      close(out);
      pumping_ = false;
    }
  }
  void Pump(int a, int b) {
    char buf[16384];
    while (!stop_) {
      pollfd p[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
      if (poll(p, 2, 20) < 0) return;
      for (int i = 0; i < 2; ++i) {
        if (!p[i].revents) continue;
        ssize_t n = recv(p[i].fd, buf, sizeof buf, 0);
        if (n <= 0) return;
        for (ssize_t sent = 0; sent < n;) {
          ssize_t w = send(p[1 - i].fd, buf + sent, static_cast<size_t>(n - sent), MSG_NOSIGNAL);
          if (w <= 0) return;
          sent += w;
        }
      }
    }
  }

  std::atomic<int> target_;
  int listen_ = -1, port_ = 0;
  std::atomic<bool> stop_{false}, pumping_{false};
  std::atomic<int> connections_{0};
  std::thread thread_;
};

class HttpsTest : public ServerTest {
 protected:
  void SetUp() override {
    const char* old = std::getenv("SSL_CERT_FILE");
    if (old) oldCertFile = old;

    Key caKey = NewKey(), serverKey = NewKey(), selfKey = NewKey(), otherKey = NewKey();
    ASSERT_TRUE(caKey && serverKey && selfKey && otherKey);
    Cert ca = NewCert("Test CA", "", caKey.get(), nullptr, nullptr, 1);
    Cert server = NewCert("127.0.0.1", "IP:127.0.0.1,DNS:localhost", serverKey.get(), ca.get(),
                          caKey.get(), 2);
    Cert other =
        NewCert("other.example", "DNS:other.example", otherKey.get(), ca.get(), caKey.get(), 3);
    Cert self =
        NewCert("127.0.0.1", "IP:127.0.0.1,DNS:localhost", selfKey.get(), nullptr, nullptr, 4);
    WritePem(pki / "ca.pem", ca.get(), nullptr);
    WritePem(pki / "server.pem", server.get(), nullptr);
    WritePem(pki / "server.key", nullptr, serverKey.get());
    WritePem(pki / "other.pem", other.get(), nullptr);
    WritePem(pki / "other.key", nullptr, otherKey.get());
    WritePem(pki / "self.pem", self.get(), nullptr);
    WritePem(pki / "self.key", nullptr, selfKey.get());
    std::ofstream(pki / "garbage.pem") << "not a certificate\n";
    // The CA is trusted from here on; each client made later loads it.
    setenv("SSL_CERT_FILE", (pki / "ca.pem").c_str(), 1);
  }
  void TearDown() override {
    ServerTest::TearDown();
    if (oldCertFile)
      setenv("SSL_CERT_FILE", oldCertFile->c_str(), 1);
    else
      unsetenv("SSL_CERT_FILE");
  }

  // The server with TLS from `<name>.pem` / `<name>.key`.
  void StartTls(const std::string& name) {
    StartServer([&](sbs::ServerSettings& s) {
      s.tlsCertFile = (pki / (name + ".pem")).string();
      s.tlsKeyFile = (pki / (name + ".key")).string();
    });
  }
  std::unique_ptr<services::HttpCloud> Client(int port, services::HttpCloudOptions options = {}) {
    auto c = std::make_unique<services::HttpCloud>(
        log, eng::CloudCredentials{appId, appToken, "https://127.0.0.1:" + std::to_string(port)},
        options);
    c->SetAccountTokenSource([] { return std::string("acct-tls"); });
    return c;
  }
  // Whether the server logged an API request after the first `mark` characters of its log
  // (read once it has stopped).
  bool ServerSawRequest(size_t mark = 0) {
    server->Stop();
    return logs.str().find("\"msg\":\"request\"", mark) != std::string::npos;
  }

  TempDir pkiDir;
  const fs::path pki = pkiDir.path;
  std::optional<std::string> oldCertFile;
  eng::Log log;
};

TEST_P(HttpsTest, TrustedServerRoundTrip) {
  log.SetEcho(false);
  StartTls("server");
  auto cloud = Client(server->Port());
  auto login = Await(cloud->LoginWithAccount("union-tls", "加密玩家"));
  ASSERT_TRUE(login.ok()) << login.error().message << "\n" << logs.str();
  eng::CloudUser user = login.value();

  eng::CloudObject profile;
  profile.className = "PlayerData";
  profile.Set("nickname", std::string("加密玩家"));
  ASSERT_TRUE(Await(cloud->SaveObject(profile)).ok());
  user.Set("username", std::string("加密玩家"));
  ASSERT_TRUE(Await(cloud->SaveUser(user)).ok());
  auto fetched = Await(cloud->FetchObject("PlayerData", profile.id));
  ASSERT_TRUE(fetched.ok()) << fetched.error().message;
  EXPECT_EQ(std::get<std::string>(*fetched->Get("nickname")), "加密玩家");

  ASSERT_TRUE(Await(cloud->UpdateStatistic(user, "DailyScore", 321.5, false)).ok());
  auto rows = Await(cloud->GetResults("DailyScore", -1, 0, 10, {"username"}));
  ASSERT_TRUE(rows.ok()) << rows.error().message;
  ASSERT_EQ(rows->size(), 1u);
  EXPECT_EQ(rows.value()[0].value, 321.5);
  EXPECT_EQ(rows.value()[0].userId, user.id);
  EXPECT_EQ(std::get<std::string>(rows.value()[0].userKeys.at("username")), "加密玩家");
  EXPECT_TRUE(ServerSawRequest());
}

// A signed-in player whose server comes back with a certificate the client must refuse: a clear
// error, no request reaches the server, and the (idempotent, so otherwise retried) read is not
// tried again.
TEST_P(HttpsTest, UnverifiableCertificateIsRefusedWithoutRetry) {
  log.SetEcho(false);
  struct Case {
    const char* cert;
    const char* why;
  };
  for (Case c : {Case{"self", "self-signed"}, Case{"other", "another host name"}}) {
    SCOPED_TRACE(c.cert);
    StartTls("server");
    CountingRelay relay(server->Port());
    auto cloud = Client(relay.Port(), {2000, 4, 50});
    ASSERT_TRUE(Await(cloud->LoginWithAccount("union-tls", "玩家")).ok());
    ASSERT_EQ(relay.Connections(), 1);

    StartTls(c.cert);  // same storage, so the session stays valid
    size_t mark = logs.str().size();
    relay.Retarget(server->Port());
    auto me = Await(cloud->CurrentUser());
    ASSERT_FALSE(me.ok());
    EXPECT_EQ(me.error().code, eng::kCloudErrorNetwork);
    EXPECT_NE(me.error().message.find("certificate could not be verified"), std::string::npos)
        << me.error().message;
    EXPECT_NE(me.error().message.find(c.why), std::string::npos) << me.error().message;
    // One new connection: the refused certificate ends the call. (The kept-alive connection to
    // the old server may cost a first, transient try that makes no connection.)
    EXPECT_EQ(relay.Connections(), 2);
    EXPECT_FALSE(ServerSawRequest(mark)) << logs.str().substr(mark);
  }
}

TEST_P(HttpsTest, BadTlsFilesStopTheStart) {
  struct Case {
    const char* cert;
    const char* key;
    const char* named;  // the file the error names
    const char* what;
  };
  const Case cases[] = {
      {"missing.pem", "server.key", "missing.pem", "cannot be read"},
      {"server.pem", "missing.key", "missing.key", "cannot be read"},
      {"garbage.pem", "server.key", "garbage.pem", "not a PEM certificate"},
      {"server.pem", "garbage.pem", "garbage.pem", "not an unencrypted PEM private key"},
      {"server.pem", "other.key", "other.key", "does not match"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.cert) + " / " + c.key);
    sbs::ServerSettings s;
    s.port = 0;
    s.sqlitePath = (pki / "never.db").string();
    s.tlsCertFile = (pki / c.cert).string();
    s.tlsKeyFile = (pki / c.key).string();
    std::ostringstream out;
    sbs::BackendServer bad(s, out);
    EXPECT_FALSE(bad.Start());
    EXPECT_EQ(bad.Port(), 0);
    EXPECT_NE(out.str().find((pki / c.named).string()), std::string::npos) << out.str();
    EXPECT_NE(out.str().find(c.what), std::string::npos) << out.str();
    EXPECT_FALSE(fs::exists(pki / "never.db"));  // no storage was opened
  }
}

INSTANTIATE_TEST_SUITE_P(Storage, HttpsTest, ::testing::Values("sqlite"), ModeName);

}  // namespace
}  // namespace sbtest
