/*
 * Assembles the server from its settings and runs its life cycle. The constructor only builds the
 * log, metrics and clock; Start() then sets up the static site, transport, certificate, storage
 * and API in that order, and opens the port last, so no request arrives before the API exists. A
 * request goes to the static site when that claims it, otherwise to the API, which works on the
 * store and board through plain references. Stop() halts the transport first and then waits for
 * answers the board still owes.
 */
#include "BackendServer.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "Api.h"
#include "Board.h"
#include "DayClock.h"
#include "HttpServer.h"
#include "JsonLog.h"
#include "Metrics.h"
#include "SqliteStore.h"
#include "StaticSite.h"
#include "Store.h"
#include "install/InstallPaths.h"
#ifdef SB_HAVE_CLUSTER_STORAGE
#include "PgStore.h"
#include "RedisBoard.h"
#endif

namespace sbs {

namespace {

// The last OpenSSL error of this thread as text (the queue is emptied).
std::string OpenSslError() {
  // ERR_get_error takes the oldest queued error, usually the root cause; the rest are dropped so
  // that a later failure does not report them. Some codes have no reason text, hence the fallback.
  unsigned long code = ERR_get_error();
  const char* reason = code ? ERR_reason_error_string(code) : nullptr;
  ERR_clear_error();
  return reason ? reason : "no detail";
}

#ifdef SB_HAVE_CLUSTER_STORAGE
#ifndef SB_MIGRATIONS_FROM_BIN
#define SB_MIGRATIONS_FROM_BIN "../share/soulblast-server/migrations"
#endif
// The installed migrations (bin/../share/soulblast-server/migrations), else the source tree's.
std::string MigrationsDir() {
  return install::InstalledDataDir(SB_MIGRATIONS_FROM_BIN, SB_MIGRATIONS_DIR);
}
#endif

// Opening is the whole test, no content is read. It lets the caller tell a missing or forbidden
// file from one with bad content.
bool Readable(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return static_cast<bool>(in);
}

// Loads the certificate chain and private key into `ctx`; on failure `error` names the file.
bool LoadServerCertificate(SSL_CTX& ctx, const ServerSettings& s, std::string& error) {
  // Errors left by earlier calls on this thread would otherwise show up in the messages below.
  ERR_clear_error();
  SSL_CTX_set_min_proto_version(&ctx, TLS1_2_VERSION);
  const std::string& cert = s.tlsCertFile;
  const std::string& key = s.tlsKeyFile;
  if (!Readable(cert)) {
    error = "tls.cert_file \"" + cert + "\" cannot be read";
    return false;
  }
  if (SSL_CTX_use_certificate_chain_file(&ctx, cert.c_str()) != 1) {
    error = "tls.cert_file \"" + cert + "\" is not a PEM certificate (" + OpenSslError() + ")";
    return false;
  }
  if (!Readable(key)) {
    error = "tls.key_file \"" + key + "\" cannot be read";
    return false;
  }
  // A key protected by a pass phrase is refused (the server runs unattended), never prompted.
  auto noPassword = [](char*, int, int, void*) { return 0; };
  BIO* bio = BIO_new_file(key.c_str(), "rb");
  // With no callback OpenSSL would ask for the pass phrase on the terminal; a callback returning 0
  // makes the read fail instead.
  EVP_PKEY* pkey = bio ? PEM_read_bio_PrivateKey(bio, nullptr, noPassword, nullptr) : nullptr;
  BIO_free(bio);
  if (!pkey) {
    error = "tls.key_file \"" + key + "\" is not an unencrypted PEM private key (" +
            OpenSslError() + ")";
    return false;
  }
  // Compared explicitly because a key of another type, say EC beside an RSA certificate, could be
  // accepted into a slot of its own.
  bool matches = X509_check_private_key(SSL_CTX_get0_certificate(&ctx), pkey) == 1;
  bool used = matches && SSL_CTX_use_PrivateKey(&ctx, pkey) == 1;
  // The context holds its own reference after a successful use, so this one is released on both
  // paths.
  EVP_PKEY_free(pkey);
  if (!used) {
    error = "tls.key_file \"" + key + "\" does not match the certificate in tls.cert_file \"" +
            cert + "\"";
    ERR_clear_error();
    return false;
  }
  return true;
}

}  // namespace

// The initialisers read settings_, not the parameter, which has been moved from by then. Without a
// named zone the offset becomes seconds: 120 minutes gives 7200.
BackendServer::BackendServer(ServerSettings settings, std::ostream& log,
                             std::function<int64_t()> now, bool quietRequests)
    : settings_(std::move(settings)),
      log_(std::make_unique<JsonLog>(log, quietRequests)),
      metrics_(std::make_unique<Metrics>()),
      clock_(std::make_unique<DayClock>(
          settings_.zone ? settings_.zone
                         : TimeZone::Fixed(int64_t{settings_.utcOffsetMinutes} * 60),
          std::move(now))) {}

BackendServer::~BackendServer() {
  Stop();
}

bool BackendServer::Start() {
  // Stop() keeps http_, so a stopped server cannot be started again either.
  if (http_) return false;
  // The API is bound once it exists (below); the transport only calls it while it runs.
  if (!settings_.webRoot.empty()) {
    auto site = std::make_unique<StaticSite>(settings_.webRoot);
    std::string error;
    if (!site->Open(error)) {
      log_->Error(error);
      return false;
    }
    site_ = std::move(site);
  }
  http_ = std::make_unique<HttpServer>(
      settings_,
      [this](HttpRequest& req) {
        if (site_ && StaticSite::Serves(req)) return site_->Serve(req);
        return api_->Handle(req);
      },
      *log_, *metrics_);
  http_->UseQuickHandler([this](HttpRequest& req, HttpServer::Answer answer) {
    if (site_ && StaticSite::Serves(req)) return false;
    return api_->HandleWithoutWaiting(req, std::move(answer));
  });
  // The certificate first: a server that cannot serve HTTPS opens no storage.
  if (settings_.Tls()) {
    std::string error;
    // The loader fills in `error` during this call; when it stays empty the failure arose
    // elsewhere and OpenSSL's own error is logged.
    if (!http_->UseTls(
            [&](SSL_CTX& ctx) { return LoadServerCertificate(ctx, settings_, error); })) {
      log_->Error("TLS cannot be set up: " + (error.empty() ? OpenSslError() : error));
      http_.reset();
      return false;
    }
  }
  try {
    if (settings_.storage == "sqlite") {
      auto s = std::make_unique<SqliteStore>(settings_.sqlitePath, settings_.sqliteReaders);
      // One object is both store and board here: both pointers are taken before ownership moves,
      // and boardOwner_ stays empty.
      store_ = s.get();
      board_ = s.get();
      storeOwner_ = std::move(s);
    } else {
#ifdef SB_HAVE_CLUSTER_STORAGE
      auto pg = std::make_unique<PgStore>(settings_.postgres, settings_.storeConnections,
                                          MigrationsDir(), *log_);
      auto redis = std::make_unique<RedisBoard>(settings_.redisHost, settings_.redisPort,
                                                settings_.redisConnections);
      pg->UseSessionCopy(redis.get());
      storeOwner_ = std::move(pg);
      boardOwner_ = std::move(redis);
      store_ = storeOwner_.get();
      board_ = boardOwner_.get();
#else
      log_->Error("cluster storage is not built into this server (libpq or hiredis missing)");
      http_.reset();
      return false;
#endif
    }
  } catch (const std::exception& e) {
    log_->Error("storage cannot be opened", {{"error", e.what()}});
    http_.reset();
    return false;
  }
  if (settings_.apps.empty()) log_->Warn("no apps are configured: every /v1 request gets 403");

  api_ = std::make_unique<Api>(settings_, *store_, *board_, *clock_, *log_, *metrics_);
  if (!http_->Listen()) {
    log_->Error("cannot listen", {{"host", settings_.host}, {"port", settings_.port}});
    http_.reset();
    return false;
  }
  // Asked of the transport after binding, as a configured port of 0 leaves the choice to the
  // system.
  port_ = http_->Port();
  http_->Start();
  running_ = true;
  log_->Info("listening", {{"host", settings_.host},
                           {"port", port_},
                           {"storage", settings_.storage},
                           {"tls", settings_.Tls()},
                           {"timeZone", clock_->Zone().Name()},
                           {"apps", settings_.apps.size()},
                           {"ioThreads", settings_.IoThreads()},
                           {"workers", settings_.workers}});
  return true;
}

void BackendServer::Stop() {
  if (!running_) return;
  // Cleared first, so the destructor's call after an explicit Stop() does nothing. The flag has no
  // lock: Start() and Stop() must not run concurrently.
  running_ = false;
  http_->Stop();       // no new connections; the requests in flight are answered first
  api_->AwaitTaken();  // and those the board still answers reach no stopped transport later
  log_->Info("stopped");
}

size_t BackendServer::Connections() const {
  // There is no transport before Start() or after a failed one, which counts as 0.
  return http_ ? http_->Connections() : 0;
}

}  // namespace sbs
