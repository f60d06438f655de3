/*
 * Keeps users, sessions, objects, request claims and score boards in one SQLite file. Changes are
 * queued as jobs for a single writer thread, which runs them in batches, one transaction per
 * batch, and reports the results after the commit. Reads run on the caller's thread over a pool of
 * query-only connections and so see committed data only. After a commit the writer wakes a second
 * thread that copies the WAL back into the file. The write queue and the checkpoint flags each
 * have their own mutex, and the destructor stops the writer before the checkpoint thread.
 */
#include "SqliteStore.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <future>
#include <iterator>

#include "Secrets.h"
#include "sqlite/SqliteDb.h"

namespace sbs {

using nlohmann::json;
using sqlite::SqliteDb;

namespace {

constexpr int kBusyTimeoutMs = 5000;
// A longer queue is cut into several transactions: 600 waiting writes commit as 256, 256 and 88.
// This bounds how long the first write of a batch waits for the last.
constexpr size_t kMaxBatch = 256;  // writes in one transaction
// The WAL is copied back into the file (a checkpoint, with its fsyncs) on a thread of its own,
// at most this often, so that a commit never waits for one.
constexpr auto kCheckpointEvery = std::chrono::milliseconds(100);

// The keys of `from` set over those of `into` (made an object if it is not one).
void MergeKeys(json& into, const json& from) {
  // The merge is one level deep: {"a":1,"b":{"x":1}} with {"b":{"y":2}} over it gives
  // {"a":1,"b":{"y":2}}. A null in `from` is stored as null and does not remove the key.
  if (!into.is_object()) into = json::object();
  for (auto& [k, v] : from.items()) into[k] = v;
}

// Run at each start, so it must stay repeatable. IF NOT EXISTS leaves an existing table as it is:
// a column added to this text does not reach a file that already has the table. A NULL
// requests.answer marks a claim still being worked on. sessions.expires is in milliseconds,
// board.expires in seconds (see Sweep). The board_rank index has the order Top sorts by.
const char* const kSchema = R"(
CREATE TABLE IF NOT EXISTS users(
  app TEXT NOT NULL, id TEXT NOT NULL, union_id TEXT NOT NULL, display_name TEXT NOT NULL,
  account_hash TEXT NOT NULL, keys TEXT NOT NULL, created INTEGER NOT NULL,
  PRIMARY KEY(app, id), UNIQUE(app, union_id));
CREATE TABLE IF NOT EXISTS sessions(
  token_hash TEXT PRIMARY KEY, app TEXT NOT NULL, user TEXT NOT NULL, expires INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS objects(
  app TEXT NOT NULL, class TEXT NOT NULL, id TEXT NOT NULL, owner TEXT NOT NULL,
  version INTEGER NOT NULL, keys TEXT NOT NULL, updated INTEGER NOT NULL,
  PRIMARY KEY(app, class, id));
CREATE TABLE IF NOT EXISTS requests(
  app TEXT NOT NULL, user TEXT NOT NULL, request_id TEXT NOT NULL, answer TEXT,
  created INTEGER NOT NULL, PRIMARY KEY(app, user, request_id));
CREATE TABLE IF NOT EXISTS board(
  app TEXT NOT NULL, statistic TEXT NOT NULL, day INTEGER NOT NULL, user TEXT NOT NULL,
  value REAL NOT NULL, posted INTEGER NOT NULL, expires INTEGER NOT NULL,
  PRIMARY KEY(app, statistic, day, user));
CREATE INDEX IF NOT EXISTS objects_owner ON objects(app, owner);
CREATE INDEX IF NOT EXISTS board_rank ON board(app, statistic, day, value DESC, posted, user);
)";

// Parsing without exceptions gives a discarded value for bad syntax, which is not an object
// either, so one test covers broken text and the wrong JSON type.
json ParseKeys(const std::string& text) {
  json j = json::parse(text, nullptr, false);
  if (!j.is_object()) throw StoreError("a stored key set is not a JSON object");
  return j;
}

// Strict: text that is not valid UTF-8 throws instead of being stored altered. Inside a write job
// that undoes this one write.
std::string KeysText(const json& keys) {
  return keys.dump(-1, ' ', false, json::error_handler_t::strict);
}

}  // namespace

// The writer comes first, because it sets WAL mode and makes the tables the other connections rely
// on. Any failure leaves as a StoreError naming the path.
SqliteStore::SqliteStore(const std::string& path, int readers) {
  try {
    // An error in making the folder does not throw here; if the folder is really missing, opening
    // the file fails next and is reported.
    std::error_code ec;
    auto parent = std::filesystem::path(path).parent_path();
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    writer_ = std::make_unique<SqliteDb>(path, kBusyTimeoutMs, true);
    writer_->UseWal();
    // Without this SQLite would checkpoint inside some of the writer's commits. With it off,
    // CheckpointLoop is what keeps the WAL from growing while the store runs.
    writer_->Exec("PRAGMA wal_autocheckpoint=0");
    writer_->Exec(kSchema);
    checkpointer_ = std::make_unique<SqliteDb>(path, kBusyTimeoutMs, SqliteDb::Mode::Existing);
    // At least one reader even for 0 or a negative setting: Read divides by the number of readers.
    for (int i = 0; i < std::max(readers, 1); ++i) {
      auto r = std::make_unique<Reader>();
      r->db = std::make_unique<SqliteDb>(path, kBusyTimeoutMs, SqliteDb::Mode::Existing);
      // A statement that changes data fails on these connections, which keeps all changes on the
      // writer thread.
      r->db->Exec("PRAGMA query_only=1");
      readers_.push_back(std::move(r));
    }
  } catch (const std::exception& e) {
    throw StoreError(std::string("the SQLite store ") + path + " cannot be used: " + e.what());
  }
  // Started last, when nothing in the constructor's setup can throw any more: a constructor that
  // fails with a running thread would end the process when the std::thread is destroyed.
  writerThread_ = std::thread([this] { WriterLoop(); });
  checkpointThread_ = std::thread([this] { CheckpointLoop(); });
}

// No other call may be running or start once destruction begins, since a write queued after the
// writer has left would never be answered. Callbacks given to PostOnceThen may still run during
// the first join.
SqliteStore::~SqliteStore() {
  {
    std::lock_guard lock(queueMutex_);
    // Set under the mutex, so the writer cannot test the flag, miss the change and then sleep
    // through the notification.
    stop_ = true;
  }
  queueReady_.notify_all();
  writerThread_.join();  // after the writes already queued
  {
    std::lock_guard lock(checkpointMutex_);
    checkpointStop_ = true;
  }
  checkpointReady_.notify_all();
  checkpointThread_.join();
  // Closing the last connection copies what the WAL still holds into the file.
}

// Sleeps until a commit asks for a checkpoint, makes one, then pauses. With commits at 0, 20 and
// 60 ms, the first is copied at once and the other two together at about 100 ms.
void SqliteStore::CheckpointLoop() {
  std::unique_lock lock(checkpointMutex_);
  for (;;) {
    checkpointReady_.wait(lock, [&] { return checkpointStop_ || checkpointWanted_; });
    if (checkpointStop_) return;
    // Cleared before the copying, so a commit that lands meanwhile sets it again and gets a round
    // of its own.
    checkpointWanted_ = false;
    // The writer takes this mutex after its commit; holding it through the copying would make the
    // writer wait for the file's fsyncs.
    lock.unlock();
    try {
      // PASSIVE: copies what no reader still needs and never holds the writer up.
      checkpointer_->Exec("PRAGMA wal_checkpoint(PASSIVE)");
    } catch (const std::exception&) {  // tried again after the next commit
    }
    lock.lock();
    // Only stopping cuts this pause short. A commit during it just leaves checkpointWanted_ set
    // for the next round.
    checkpointReady_.wait_for(lock, kCheckpointEvery, [&] { return checkpointStop_; });
  }
}

// The queue is locked only while a batch is taken out, so callers can go on queueing while it
// runs. Those writes form the next batch, which makes batches larger as load rises.
void SqliteStore::WriterLoop() {
  std::vector<WriteJob> batch;
  for (;;) {
    {
      std::unique_lock lock(queueMutex_);
      queueReady_.wait(lock, [&] { return stop_ || !queue_.empty(); });
      // Tested on the queue and not on stop_, so writes queued before the stop are still committed
      // and answered.
      if (queue_.empty()) return;  // stopping, and nothing left to write
      size_t n = std::min(queue_.size(), kMaxBatch);
      std::move(queue_.begin(), queue_.begin() + static_cast<ptrdiff_t>(n),
                std::back_inserter(batch));
      queue_.erase(queue_.begin(), queue_.begin() + static_cast<ptrdiff_t>(n));
    }
    // One transaction for the batch, a savepoint for each write in it: a write that fails
    // leaves the others standing; a commit that fails fails them all. Nobody hears an answer
    // before the commit.
    std::vector<std::exception_ptr> failed(batch.size());
    std::exception_ptr commitFailed;
    try {
      // IMMEDIATE takes the write lock at the start. A plain BEGIN would take it at the first
      // change, and a job that had already read could then fail to get it.
      writer_->Exec("BEGIN IMMEDIATE");
      for (size_t i = 0; i < batch.size(); ++i) {
        writer_->Prepare("SAVEPOINT one").Run();
        try {
          batch[i].run(*writer_);
          writer_->Prepare("RELEASE one").Run();
        } catch (...) {
          failed[i] = std::current_exception();
          // A job that threw may have left a statement in the middle of its rows; it is reset
          // before its changes are undone.
          writer_->ResetStatements();
          // ROLLBACK TO undoes the changes but keeps the savepoint open, so the RELEASE after it
          // is needed before the next job opens its own. If either throws, the outer catch fails
          // the whole batch.
          writer_->Exec("ROLLBACK TO one");
          writer_->Exec("RELEASE one");
        }
      }
      // A job may also succeed with a statement still on a row, as Login does on a wrong account
      // token. None may stay open into the commit.
      writer_->ResetStatements();
      writer_->Exec("COMMIT");
      {
        std::lock_guard lock(checkpointMutex_);
        checkpointWanted_ = true;
      }
      checkpointReady_.notify_one();
    } catch (...) {
      // Reached when BEGIN or COMMIT fails as well as when undoing a single job does. Jobs that
      // ran without error are undone too, so their callers must get this error.
      commitFailed = std::current_exception();
      writer_->ResetStatements();
      try {
        writer_->Exec("ROLLBACK");
      } catch (...) {  // the error may have rolled it back already
      }
    }
    // The batch's error takes the place of a job's own. `done` runs outside any try on this
    // thread: an exception from it would end the process, and a slow one holds up the writes
    // behind it.
    for (size_t i = 0; i < batch.size(); ++i)
      batch[i].done(commitFailed ? commitFailed : failed[i]);
    batch.clear();
  }
}

// Queues `f` for the writer thread and blocks until its batch is committed or has failed. Never
// call it from that thread, in a job or in a PostThen callback: it would wait for itself. `f` may
// set the caller's output arguments before the commit, so after an exception they mean nothing.
template <class F>
auto SqliteStore::Write(const char* what, F&& f) -> decltype(f(std::declval<SqliteDb&>())) {
  using R = decltype(f(std::declval<SqliteDb&>()));
  struct State {
    std::promise<R> answer;
    // The result waits here between the run and the commit. There is no optional<void>, so a void
    // job gets an unused bool.
    std::conditional_t<std::is_void_v<R>, bool, std::optional<R>> value{};
  };
  // Shared with the job, so the promise lives until the writer is done with it, even if the caller
  // has already woken and returned.
  auto state = std::make_shared<State>();
  auto answered = state->answer.get_future();
  WriteJob job;
  job.run = [&f, state](SqliteDb& db) {  // runs while this thread waits below
    if constexpr (std::is_void_v<R>)
      f(db);
    else
      state->value = f(db);
  };
  job.done = [state](std::exception_ptr e) {
    if (e)
      state->answer.set_exception(e);
    else if constexpr (std::is_void_v<R>)
      state->answer.set_value();
    else
      state->answer.set_value(std::move(*state->value));
  };
  {
    std::lock_guard lock(queueMutex_);
    queue_.push_back(std::move(job));
  }
  queueReady_.notify_one();
  // A StoreError passes unchanged; other exceptions become one with the operation in front, such
  // as "login: " and the message.
  try {
    return answered.get();
  } catch (const StoreError&) {
    throw;
  } catch (const std::exception& e) {
    throw StoreError(std::string(what) + ": " + e.what());
  }
}

// Runs `f` on the calling thread while holding one reader connection. `f` must copy out what it
// needs, as its statements are reset on return.
template <class F>
auto SqliteStore::Read(const char* what, F&& f) -> decltype(f(std::declval<SqliteDb&>())) {
  // The first free connection from a rotating start; when all are busy, wait for that one.
  size_t start = nextReader_.fetch_add(1, std::memory_order_relaxed);
  Reader* r = nullptr;
  std::unique_lock<std::mutex> lock;
  // With 4 readers and start 6, the connections are tried in the order 2, 3, 0, 1; if all are busy
  // the caller waits for 2. The rotating start spreads the waiting callers.
  for (size_t i = 0; i < readers_.size() && !r; ++i) {
    Reader& candidate = *readers_[(start + i) % readers_.size()];
    std::unique_lock<std::mutex> attempt(candidate.m, std::try_to_lock);
    if (attempt.owns_lock()) {
      r = &candidate;
      lock = std::move(attempt);
    }
  }
  if (!r) {
    r = readers_[start % readers_.size()].get();
    lock = std::unique_lock<std::mutex>(r->m);
  }
  // A statement left on a row would hold its snapshot of the file open.
  struct Reset {
    SqliteDb& db;
    // Declared after `lock`, so it is destroyed first: the statements are reset before another
    // thread can take the connection.
    ~Reset() { db.ResetStatements(); }
  } reset{*r->db};
  try {
    return f(*r->db);
  } catch (const StoreError&) {
    throw;
  } catch (const std::exception& e) {
    throw StoreError(std::string(what) + ": " + e.what());
  }
}

LoginOutcome SqliteStore::Login(const std::string& app, const std::string& unionId,
                                const std::string& displayName, const std::string& accountHash,
                                int64_t nowMs, bool mayCreate, UserRecord& out) {
  // Lookup and insert are one job on the only writer, so of two first logins at once the second
  // finds the row the first made, even within the same batch. The display name is stored at
  // creation only; a later login does not change it.
  return Write("login", [&](SqliteDb& db) {
    auto& find =
        db.Prepare("SELECT id, account_hash, keys FROM users WHERE app = ?1 AND union_id = ?2");
    find.Bind(1, app).Bind(2, unionId);
    if (find.Step()) {
      if (!Secrets::SameHash(find.Text(1), accountHash)) return LoginOutcome::kWrongAccountToken;
      out.id = find.Text(0);
      out.keys = ParseKeys(find.Text(2));
      find.Reset();
      return LoginOutcome::kOk;
    }
    find.Reset();
    if (!mayCreate) return LoginOutcome::kNotCreated;
    // The id is the first 32 characters of a random token. Should it ever clash, the primary key
    // makes the insert fail instead of joining two users.
    out.id = Secrets::RandomToken().substr(0, 32);
    out.keys = json::object();
    db.Prepare(
          "INSERT INTO users(app, id, union_id, display_name, account_hash, keys, created) "
          "VALUES(?1, ?2, ?3, ?4, ?5, '{}', ?6)")
        .Bind(1, app)
        .Bind(2, out.id)
        .Bind(3, unionId)
        .Bind(4, displayName)
        .Bind(5, accountHash)
        .Bind(6, nowMs)
        .Run();
    return LoginOutcome::kCreated;
  });
}

// A token hash already in the table makes the insert fail with StoreError and leaves the earlier
// session as it was.
void SqliteStore::CreateSession(const std::string& tokenHash, const SessionRecord& s) {
  Write("create session", [&](SqliteDb& db) {
    db.Prepare("INSERT INTO sessions(token_hash, app, user, expires) VALUES(?1, ?2, ?3, ?4)")
        .Bind(1, tokenHash)
        .Bind(2, s.app)
        .Bind(3, s.user)
        .Bind(4, s.expiresAtMs)
        .Run();
  });
}

std::optional<SessionRecord> SqliteStore::FindSession(const std::string& tokenHash, int64_t nowMs) {
  return Read("find session", [&](SqliteDb& db) -> std::optional<SessionRecord> {
    // A session that expires at 1000 is found at 999 and no longer at 1000. Sweep deletes by the
    // same boundary, so an expired row that still waits for it is treated as missing.
    auto& st = db.Prepare(
        "SELECT app, user, expires FROM sessions WHERE token_hash = ?1 AND expires > ?2");
    st.Bind(1, tokenHash).Bind(2, nowMs);
    if (!st.Step()) return std::nullopt;
    // The record is filled before Reset, which takes the statement off its row.
    SessionRecord s{st.Text(0), st.Text(1), st.Int(2)};
    st.Reset();
    return s;
  });
}

// Returns once the deletion is committed, so a lookup begun afterwards no longer finds the
// session. A hash that is not there is no error.
void SqliteStore::DeleteSession(const std::string& tokenHash) {
  Write("delete session", [&](SqliteDb& db) {
    db.Prepare("DELETE FROM sessions WHERE token_hash = ?1").Bind(1, tokenHash).Run();
  });
}

// nullopt means no such user; a stored key set that cannot be read throws StoreError instead.
std::optional<UserRecord> SqliteStore::User(const std::string& app, const std::string& id) {
  return Read("read user", [&](SqliteDb& db) -> std::optional<UserRecord> {
    auto& st = db.Prepare("SELECT keys FROM users WHERE app = ?1 AND id = ?2");
    st.Bind(1, app).Bind(2, id);
    if (!st.Step()) return std::nullopt;
    UserRecord u{id, ParseKeys(st.Text(0))};
    st.Reset();
    return u;
  });
}

// Read, merge and update are one job on the writer thread, so two saves of different keys at the
// same time both survive. False when the user does not exist.
bool SqliteStore::SaveUserKeys(const std::string& app, const std::string& id, const json& keys) {
  return Write("save user", [&](SqliteDb& db) {
    auto& st = db.Prepare("SELECT keys FROM users WHERE app = ?1 AND id = ?2");
    st.Bind(1, app).Bind(2, id);
    if (!st.Step()) return false;
    json stored = ParseKeys(st.Text(0));
    st.Reset();
    MergeKeys(stored, keys);
    db.Prepare("UPDATE users SET keys = ?3 WHERE app = ?1 AND id = ?2")
        .Bind(1, app)
        .Bind(2, id)
        .Bind(3, KeysText(stored))
        .Run();
    return true;
  });
}

CreateOutcome SqliteStore::CreateObject(const std::string& app, const std::string& owner,
                                        const std::string& className, const std::string& id,
                                        const json& keys, const ObjectLimits& limits, int64_t nowMs,
                                        int64_t& version) {
  return Write("create object", [&](SqliteDb& db) {
    auto& st =
        db.Prepare("SELECT owner, version FROM objects WHERE app = ?1 AND class = ?2 AND id = ?3");
    st.Bind(1, app).Bind(2, className).Bind(3, id);
    // Existence is tested before the limit, so a player who is already at the limit and repeats a
    // create still learns that the object exists. `version` is then the stored one.
    if (st.Step()) {
      bool own = st.Text(0) == owner;
      version = st.Int(1);
      st.Reset();
      return own ? CreateOutcome::kExistsOwn : CreateOutcome::kExistsOther;
    }
    st.Reset();
    // Counts the player's objects of all classes in the app. With a limit of 100, a player who
    // owns 99 may create one more and one who owns 100 gets kTooMany, with `version` left
    // untouched.
    auto& count = db.Prepare("SELECT count(*) FROM objects WHERE app = ?1 AND owner = ?2");
    count.Bind(1, app).Bind(2, owner);
    int64_t owned = count.Step() ? count.Int(0) : 0;
    count.Reset();
    if (owned >= limits.maxObjects) return CreateOutcome::kTooMany;
    db.Prepare(
          "INSERT INTO objects(app, class, id, owner, version, keys, updated) "
          "VALUES(?1, ?2, ?3, ?4, 1, ?5, ?6)")
        .Bind(1, app)
        .Bind(2, className)
        .Bind(3, id)
        .Bind(4, owner)
        .Bind(5, KeysText(keys))
        .Bind(6, nowMs)
        .Run();
    // Versions start at 1 and SaveObject raises them by one.
    version = 1;
    return CreateOutcome::kCreated;
  });
}

// The owner is not checked here; the record carries it for the caller to judge.
std::optional<ObjectRecord> SqliteStore::Object(const std::string& app,
                                                const std::string& className,
                                                const std::string& id) {
  return Read("read object", [&](SqliteDb& db) -> std::optional<ObjectRecord> {
    auto& st = db.Prepare(
        "SELECT owner, version, keys FROM objects WHERE app = ?1 AND class = ?2 AND id = ?3");
    st.Bind(1, app).Bind(2, className).Bind(3, id);
    if (!st.Step()) return std::nullopt;
    ObjectRecord o{className, id, st.Text(0), st.Int(1), ParseKeys(st.Text(2))};
    st.Reset();
    return o;
  });
}

// Without `expected` the keys are merged into whatever version is stored. With it, a save made
// against version 5 when 6 is stored gets kConflict and `version` 6, and nothing is written.
SaveOutcome SqliteStore::SaveObject(const std::string& app, const std::string& owner,
                                    const std::string& className, const std::string& id,
                                    const json& keys, std::optional<int64_t> expected,
                                    const ObjectLimits& limits, int64_t nowMs, int64_t& version) {
  // The keys merged here from the last committed version, off the writer thread; the write
  // takes them when the object is still at that version (every change of its keys raises
  // it), and merges anew otherwise.
  struct Merged {
    // 0 matches no stored version, as they start at 1.
    int64_t from = 0;  // the version merged into
    std::string text;
    bool tooLarge = false;
  };
  auto merge = [&](const std::string& storedText) {
    json stored = ParseKeys(storedText);
    MergeKeys(stored, keys);
    Merged m;
    m.text = KeysText(stored);
    // The limits apply to the merged object, not to the posted keys: 990 stored keys and 20
    // posted, 5 of them already stored, make 1005, too many for a limit of 1000. Exactly 1000
    // passes.
    m.tooLarge = static_cast<int64_t>(stored.size()) > limits.maxKeys ||
                 static_cast<int64_t>(m.text.size()) > limits.maxBytes;
    return m;
  };
  // Only a head start: a missing object or another owner gives no merge here, and the write job
  // decides the outcome from what it finds then.
  std::optional<Merged> early = Read("read object", [&](SqliteDb& db) -> std::optional<Merged> {
    auto& st = db.Prepare(
        "SELECT owner, version, keys FROM objects WHERE app = ?1 AND class = ?2 AND id = ?3");
    st.Bind(1, app).Bind(2, className).Bind(3, id);
    if (!st.Step() || st.Text(0) != owner) return std::nullopt;
    Merged m = merge(st.Text(2));
    m.from = st.Int(1);
    return m;
  });
  return Write("save object", [&](SqliteDb& db) {
    auto& st =
        db.Prepare("SELECT owner, version FROM objects WHERE app = ?1 AND class = ?2 AND id = ?3");
    st.Bind(1, app).Bind(2, className).Bind(3, id);
    if (!st.Step()) return SaveOutcome::kNotFound;
    // Read on the writer's connection, so it includes changes by earlier jobs of the same batch
    // that are not committed yet.
    std::string storedOwner = st.Text(0);
    int64_t storedVersion = st.Int(1);
    st.Reset();
    if (storedOwner != owner) return SaveOutcome::kForbidden;
    if (expected && *expected != storedVersion) {
      version = storedVersion;
      return SaveOutcome::kConflict;
    }
    Merged m;
    // If the early merge came from version 5 and another save has since made it 6, using that text
    // would lose the other save's keys.
    if (early && early->from == storedVersion) {
      m = std::move(*early);
    } else {
      auto& keysNow =
          db.Prepare("SELECT keys FROM objects WHERE app = ?1 AND class = ?2 AND id = ?3");
      keysNow.Bind(1, app).Bind(2, className).Bind(3, id);
      // The row was found a moment ago in this same transaction, so its absence means something is
      // broken, not that another request deleted it.
      if (!keysNow.Step()) throw StoreError("an object went away within its write");
      m = merge(keysNow.Text(0));
      keysNow.Reset();
    }
    if (m.tooLarge) return SaveOutcome::kTooLarge;
    const std::string& text = m.text;
    // The raise is what lets an early merge or a client's `expected` notice this save.
    version = storedVersion + 1;
    db.Prepare(
          "UPDATE objects SET keys = ?4, version = ?5, updated = ?6 "
          "WHERE app = ?1 AND class = ?2 AND id = ?3")
        .Bind(1, app)
        .Bind(2, className)
        .Bind(3, id)
        .Bind(4, text)
        .Bind(5, version)
        .Bind(6, nowMs)
        .Run();
    return SaveOutcome::kSaved;
  });
}

// Lookup and insert are one job, so only one of two equal requests gets kClaimed; the other gets
// kInFlight until there is an answer. The claim stays until it is answered, released or swept.
ClaimOutcome SqliteStore::ClaimRequest(const std::string& app, const std::string& user,
                                       const std::string& requestId, int64_t nowMs,
                                       std::string& answer) {
  return Write("claim request", [&](SqliteDb& db) {
    auto& st =
        db.Prepare("SELECT answer FROM requests WHERE app = ?1 AND user = ?2 AND request_id = ?3");
    st.Bind(1, app).Bind(2, user).Bind(3, requestId);
    if (st.Step()) {
      // NULL, not empty text, marks an unanswered claim.
      bool answered = !st.IsNull(0);
      if (answered) answer = st.Text(0);
      st.Reset();
      return answered ? ClaimOutcome::kAnswered : ClaimOutcome::kInFlight;
    }
    st.Reset();
    db.Prepare(
          "INSERT INTO requests(app, user, request_id, answer, created) "
          "VALUES(?1, ?2, ?3, NULL, ?4)")
        .Bind(1, app)
        .Bind(2, user)
        .Bind(3, requestId)
        .Bind(4, nowMs)
        .Run();
    return ClaimOutcome::kClaimed;
  });
}

// Updates an existing claim only. If it has been released or swept meanwhile, nothing is stored
// and no error is raised.
void SqliteStore::AnswerRequest(const std::string& app, const std::string& user,
                                const std::string& requestId, const std::string& answer) {
  Write("answer request", [&](SqliteDb& db) {
    db.Prepare("UPDATE requests SET answer = ?4 WHERE app = ?1 AND user = ?2 AND request_id = ?3")
        .Bind(1, app)
        .Bind(2, user)
        .Bind(3, requestId)
        .Bind(4, answer)
        .Run();
  });
}

void SqliteStore::ReleaseRequest(const std::string& app, const std::string& user,
                                 const std::string& requestId) {
  Write("release request", [&](SqliteDb& db) {
    // An unanswered claim is removed so that the same request can be tried again. One already
    // answered stays, so a repeat still gets its answer.
    db.Prepare(
          "DELETE FROM requests WHERE app = ?1 AND user = ?2 AND request_id = ?3 "
          "AND answer IS NULL")
        .Bind(1, app)
        .Bind(2, user)
        .Bind(3, requestId)
        .Run();
  });
}

void SqliteStore::Sweep(int64_t nowMs, int64_t requestsBeforeMs) {
  Write("sweep", [&](SqliteDb& db) {
    db.Prepare("DELETE FROM sessions WHERE expires <= ?1").Bind(1, nowMs).Run();
    // Claims go by age, answered or not, so the cutoff must lie further back than a request can
    // still be running or be repeated.
    db.Prepare("DELETE FROM requests WHERE created < ?1").Bind(1, requestsBeforeMs).Run();
    // board.expires counts seconds: nowMs 1700000000999 is compared as 1700000000.
    db.Prepare("DELETE FROM board WHERE expires <= ?1").Bind(1, nowMs / 1000).Run();
  });
}

namespace {

// A score into the board: `force` sets it, otherwise only a better value replaces the stored one.
const char* BoardUpsert(bool force) {
  // The comparison is strict, so an equal score keeps its earlier `posted` time and with it its
  // place among ties. With 50 stored, a post of 50 or 49 changes nothing, while a forced 49
  // replaces it. `expires` stays as first inserted. Both texts take the same seven parameters, so
  // callers bind them alike.
  return force ? "INSERT INTO board(app, statistic, day, user, value, posted, expires) "
                 "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7) "
                 "ON CONFLICT(app, statistic, day, user) DO UPDATE SET "
                 "value = excluded.value, posted = excluded.posted"
               : "INSERT INTO board(app, statistic, day, user, value, posted, expires) "
                 "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7) "
                 "ON CONFLICT(app, statistic, day, user) DO UPDATE SET "
                 "value = excluded.value, posted = excluded.posted "
                 "WHERE excluded.value > board.value";
}

}  // namespace

double SqliteStore::Post(const std::string& app, const std::string& statistic, int64_t day,
                         const std::string& user, double value, bool force, int64_t postedUs,
                         int64_t expiresAt, int64_t nowS) {
  (void)nowS;  // the sweep compares `expires` with the same clock
  return Write("post score", [&](SqliteDb& db) {
    db.Prepare(BoardUpsert(force))
        .Bind(1, app)
        .Bind(2, statistic)
        .Bind(3, day)
        .Bind(4, user)
        .Bind(5, value)
        .Bind(6, postedUs)
        .Bind(7, expiresAt)
        .Run();
    // Read back because the insert may have kept the older value: with 80 stored, an unforced post
    // of 60 returns 80.
    auto& st = db.Prepare(
        "SELECT value FROM board WHERE app = ?1 AND statistic = ?2 AND day = ?3 AND user = ?4");
    st.Bind(1, app).Bind(2, statistic).Bind(3, day).Bind(4, user);
    double best = st.Step() ? st.Real(0) : value;
    st.Reset();
    return best;
  });
}

ScorePostResult SqliteStore::PostOnce(const ScorePost& p) {
  return Write("post score", [&](SqliteDb& db) { return PostIn(db, p); });
}

// Returns without waiting. `then` is called on the writer thread after the commit or failure, so
// it must not throw or call anything here that waits for a write. Its result counts only when the
// exception pointer is null.
void SqliteStore::PostOnceThen(const ScorePost& p, PostThen then) {
  struct State {
    ScorePost post;
    ScorePostResult result;
    PostThen then;
  };
  // Holds a copy of the post, since the caller's may be gone by the time the job runs.
  auto state = std::make_shared<State>(State{p, {}, std::move(then)});
  WriteJob job;
  job.run = [this, state](SqliteDb& db) { state->result = PostIn(db, state->post); };
  job.done = [state](std::exception_ptr e) {
    if (e) {  // as Write reports it
      // Rethrowing is the way to learn the type behind an exception_ptr. A StoreError, or
      // something that is not a std::exception, is passed on as it came.
      try {
        std::rethrow_exception(e);
      } catch (const StoreError&) {
      } catch (const std::exception& other) {
        e = std::make_exception_ptr(StoreError(std::string("post score: ") + other.what()));
      } catch (...) {
      }
    }
    state->then(state->result, e);
  };
  {
    std::lock_guard lock(queueMutex_);
    queue_.push_back(std::move(job));
  }
  queueReady_.notify_one();
}

// On the writer thread, in the batch's transaction.
ScorePostResult SqliteStore::PostIn(SqliteDb& db, const ScorePost& p) {
  // The score and the stored answer share one savepoint, so a post that fails leaves neither, and
  // its repeat is treated as new.
  ScorePostResult r;
  // An empty hash skips the session check and leaves it to the caller.
  if (!p.sessionHash.empty()) {
    auto& st = db.Prepare("SELECT app, user FROM sessions WHERE token_hash = ?1 AND expires > ?2");
    st.Bind(1, p.sessionHash).Bind(2, p.nowMs);
    // A live session is not enough: it must belong to the app and user the post names.
    bool ok = st.Step() && st.Text(0) == p.app && st.Text(1) == p.user;
    st.Reset();
    if (!ok) {
      r.outcome = ScorePostResult::kNoSession;
      return r;
    }
  }
  auto& seen =
      db.Prepare("SELECT answer FROM requests WHERE app = ?1 AND user = ?2 AND request_id = ?3");
  seen.Bind(1, p.app).Bind(2, p.user).Bind(3, p.requestId);
  // Tested before the rate limit, so a repeat uses up none of the player's allowance. A claim
  // without an answer is not a repeat: the post goes on and fills it in.
  if (seen.Step() && !seen.IsNull(0)) {
    json first = json::parse(seen.Text(0), nullptr, false);
    seen.Reset();
    if (!first.is_object() || !first.contains("day") || !first.contains("value"))
      throw StoreError("a stored answer is not JSON");
    r.outcome = ScorePostResult::kRepeated;
    // The day and value of the first answer, even if the day has changed or the player's best has
    // risen since.
    r.day = first["day"].get<int64_t>();
    r.value = first["value"].get<double>();
    return r;
  }
  seen.Reset();
  // Made from the first post's rate and burst; different values in later posts have no effect. It
  // needs no lock, as PostIn runs on the writer thread only.
  if (!scoreLimiter_) scoreLimiter_ = std::make_unique<RateLimiter>(p.postsPerSecond, p.burst);
  if (!scoreLimiter_->Allow(p.app + "/" + p.user, p.nowMs)) {
    // Nothing is stored under the request ID, so the same request can be sent again later and
    // still count.
    r.outcome = ScorePostResult::kRateLimited;
    return r;
  }
  db.Prepare(BoardUpsert(p.force))
      .Bind(1, p.app)
      .Bind(2, p.statistic)
      .Bind(3, p.day)
      .Bind(4, p.user)
      .Bind(5, p.value)
      .Bind(6, p.postedUs)
      .Bind(7, p.expiresAt)
      .Run();
  auto& best = db.Prepare(
      "SELECT value FROM board WHERE app = ?1 AND statistic = ?2 AND day = ?3 AND user = ?4");
  best.Bind(1, p.app).Bind(2, p.statistic).Bind(3, p.day).Bind(4, p.user);
  r.day = p.day;
  r.value = best.Step() ? best.Real(0) : p.value;
  best.Reset();
  // The conflict case is a claim left without an answer: it gets this answer and keeps its own
  // `created` time, by which Sweep judges it.
  db.Prepare(
        "INSERT INTO requests(app, user, request_id, answer, created) "
        "VALUES(?1, ?2, ?3, ?4, ?5) ON CONFLICT(app, user, request_id) DO UPDATE SET "
        "answer = excluded.answer")
      .Bind(1, p.app)
      .Bind(2, p.user)
      .Bind(3, p.requestId)
      .Bind(4, json{{"day", r.day}, {"value", r.value}}.dump())
      .Bind(5, p.nowMs)
      .Run();
  return r;
}

std::vector<BoardRow> SqliteStore::Top(const std::string& app, const std::string& statistic,
                                       int64_t day, int skip, int limit) {
  return Read("read board", [&](SqliteDb& db) {
    std::vector<BoardRow> rows;
    auto& st = db.Prepare(
        "SELECT user, value FROM board WHERE app = ?1 AND statistic = ?2 AND day = ?3 "
        "ORDER BY value DESC, posted ASC, user ASC LIMIT ?4 OFFSET ?5");
    st.Bind(1, app).Bind(2, statistic).Bind(3, day).Bind(4, int64_t{limit}).Bind(5, int64_t{skip});
    // Ranks start at 0 and go on from the skipped rows: skip 20 and limit 10 give ranks 20 to 29.
    // Past the end of the board the list is empty.
    int rank = skip;
    while (st.Step()) rows.push_back({rank++, st.Text(0), st.Real(1)});
    st.Reset();
    return rows;
  });
}

// The rank is the number of rows that stand above the player's, so the best is 0; nullopt when the
// player has no score that day.
std::optional<int> SqliteStore::RankOf(const std::string& app, const std::string& statistic,
                                       int64_t day, const std::string& user) {
  return Read("read rank", [&](SqliteDb& db) -> std::optional<int> {
    auto& own = db.Prepare(
        "SELECT value, posted FROM board WHERE app = ?1 AND statistic = ?2 AND day = ?3 "
        "AND user = ?4");
    own.Bind(1, app).Bind(2, statistic).Bind(3, day).Bind(4, user);
    if (!own.Step()) return std::nullopt;
    double value = own.Real(0);
    int64_t posted = own.Int(1);
    own.Reset();
    // This condition spells out Top's order (value down, then posted, then user), so the two must
    // change together. With 90, then 80 posted at 1 and 80 posted at 3, the last has two rows
    // above it and gets rank 2.
    auto& above = db.Prepare(
        "SELECT COUNT(*) FROM board WHERE app = ?1 AND statistic = ?2 AND day = ?3 AND "
        "(value > ?4 OR (value = ?4 AND (posted < ?5 OR (posted = ?5 AND user < ?6))))");
    above.Bind(1, app).Bind(2, statistic).Bind(3, day).Bind(4, value).Bind(5, posted).Bind(6, user);
    above.Step();
    int rank = static_cast<int>(above.Int(0));
    above.Reset();
    return rank;
  });
}

// Goes through Read, so it waits for a connection when all readers are busy. A storage error
// becomes false instead of an exception.
bool SqliteStore::Healthy() {
  try {
    return Read("health", [&](SqliteDb& db) {
      auto& st = db.Prepare("SELECT 1");
      bool ok = st.Step();
      st.Reset();
      return ok;
    });
  } catch (const StoreError&) {
    return false;
  }
}

}  // namespace sbs
