#include "RedisBoard.h"

#include <hiredis/hiredis.h>
#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <mutex>
#include <stdexcept>
#include <string_view>
#include <thread>

#include "Store.h"

namespace sbs {

struct RedisBoard::Reply {
  std::vector<std::string> items;  // an array answer's elements as texts
  std::string text;                // a single answer
  bool nil = false;
};

namespace {

// A day's board is a sorted set KEYS[1] whose members are "<posted µs, 16 digits>:<user>" and
// whose scores are the values negated, so that ascending order (ZRANGE, ZRANK) is the rank
// order: the higher value first and, for equal values, the earlier post, then the user id.
// The hash KEYS[2] maps each user to "<member> <score>", so that a post needs no ZSCORE; a
// field written before the score was kept beside the member holds the member alone, and its
// score is then read from the set. Values travel negated as exact texts.

// The post itself, shared by both post scripts: ARGV[1] user, ARGV[2] the negated value,
// ARGV[3] force ('1'), ARGV[4] the member for now, ARGV[5] seconds to keep the day's keys.
// Leaves in `cur` the negated value stored afterwards.
#define SB_POST_STEP                                                         \
  "local old = redis.call('HGET', KEYS[2], ARGV[1])\n"                       \
  "local cur = nil\n"                                                        \
  "if old then\n"                                                            \
  "  local gap = string.find(old, ' ', 1, true)\n"                           \
  "  if gap then\n"                                                          \
  "    cur = string.sub(old, gap + 1)\n"                                     \
  "    old = string.sub(old, 1, gap - 1)\n"                                  \
  "  else\n"                                                                 \
  "    cur = redis.call('ZSCORE', KEYS[1], old)\n"                           \
  "  end\n"                                                                  \
  "end\n"                                                                    \
  "if ARGV[3] == '1' or not cur or tonumber(ARGV[2]) < tonumber(cur) then\n" \
  "  if old then redis.call('ZREM', KEYS[1], old) end\n"                     \
  "  redis.call('ZADD', KEYS[1], ARGV[2], ARGV[4])\n"                        \
  "  redis.call('HSET', KEYS[2], ARGV[1], ARGV[4] .. ' ' .. ARGV[2])\n"      \
  "  cur = ARGV[2]\n"                                                        \
  "end\n"                                                                    \
  "if not old then\n"                                                        \
  "  redis.call('EXPIRE', KEYS[1], ARGV[5])\n"                               \
  "  redis.call('EXPIRE', KEYS[2], ARGV[5])\n"                               \
  "end\n"

// Post: ARGV as the post step -> the negated value stored afterwards.
const char* const kPost = SB_POST_STEP "return cur\n";

// ARGV user -> its rank from 0, or nil without a value.
const char* const kRank = R"(
local m = redis.call('HGET', KEYS[2], ARGV[1])
if not m then return nil end
return redis.call('ZRANK', KEYS[1], string.match(m, '^%S+'))
)";

// The idempotent, rate-limited post in one step. A player's request answers and token bucket
// live in one hash per period of the answers' lifetime (sb:post:{app}:{user}:{period}): KEYS[3]
// the current period's, KEYS[4] the one before. Field <request id> holds "<ms it lasts until>
// <day> <stored value negated>"; fields ~t and ~l the bucket's tokens and the ms of its last
// take, and ~b the ms until which KEYS[4] may hold a live answer. So a post reads both with
// one HMGET and writes both with one HSET, and the hash gets its expiry once, when it is made.
// The forms earlier servers stored are read as well: KEYS[5] the bucket as the text
// "<tokens> <ms>" or a hash with the fields tokens and ms (read when neither period has a
// bucket), and KEYS[7], unless '', the answer "<day> <value>" under a key of its own. KEYS[6],
// unless '', is the copy of the caller's session, which must read ARGV[11] ("<app> <user> ")
// followed by the ms it lasts until, beyond now.
// ARGV as the post step, then 6 the day, 7 the request id, 8 now in ms, 9 tokens per second,
// 10 burst, 11 as above, 12 the ms an answer made now lasts until, 13 seconds to keep KEYS[3].
// Returns "p <day> <stored value negated>" (posted), "r ..." the same for a repeated request,
// "o <day> <value>" for a repeat answered from the earlier form, "l" (rate limited) or "n" (no
// such session).
const char* const kPostOnce =
    R"(
local now = tonumber(ARGV[8])
if KEYS[6] ~= '' then
  local s = redis.call('GET', KEYS[6])
  if not s or string.find(s, ARGV[11], 1, true) ~= 1 then return 'n' end
  local ends = string.match(s, '^%d+$', #ARGV[11] + 1)
  if not ends or tonumber(ends) <= now then return 'n' end
end
-- A stored answer to this request id that still lasts -> the repeat's reply, else nil.
local function repeated(seen)
  if not seen then return nil end
  local gap = string.find(seen, ' ', 1, true)
  if gap and tonumber(string.sub(seen, 1, gap - 1)) > now then
    return 'r' .. string.sub(seen, gap)
  end
end
local here = redis.call('HMGET', KEYS[3], ARGV[7], '~t', '~l', '~b')
local reply = repeated(here[1])
if reply then return reply end
local seen
local tokens, last, before
if here[2] then
  tokens, last, before = tonumber(here[2]), tonumber(here[3]), tonumber(here[4])
  seen = before and now < before and redis.call('HGET', KEYS[4], ARGV[7])
else
  local prev = redis.call('HMGET', KEYS[4], ARGV[7], '~t', '~l')
  seen = prev[1]
  if prev[2] then
    tokens, last = tonumber(prev[2]), tonumber(prev[3])
    if last then before = last + tonumber(ARGV[12]) - now end
  else
    local bucket = redis.pcall('GET', KEYS[5])
    if type(bucket) == 'table' and bucket.err then
      bucket = redis.call('HMGET', KEYS[5], 'tokens', 'ms')
      tokens, last = tonumber(bucket[1]), tonumber(bucket[2])
    elseif bucket then
      local t, l = string.match(bucket, '^(%S+) (%S+)$')
      tokens, last = tonumber(t), tonumber(l)
    end
  end
end
reply = repeated(seen)
if reply then return reply end
if KEYS[7] ~= '' then
  seen = redis.call('GET', KEYS[7])
  if seen then return 'o ' .. seen end
end
local rate = tonumber(ARGV[9])
local burst = tonumber(ARGV[10])
tokens = tokens or burst
last = last or now
if now > last then
  tokens = math.min(burst, tokens + (now - last) / 1000 * rate)
  last = now
end
if tokens < 1 then return 'l' end
)" SB_POST_STEP R"(
redis.call('HSET', KEYS[3], ARGV[7], ARGV[12] .. ' ' .. ARGV[6] .. ' ' .. cur,
           '~t', tokens - 1, '~l', last, '~b', before or 0)
if not here[2] then redis.call('EXPIRE', KEYS[3], ARGV[13]) end
return 'p ' .. ARGV[6] .. ' ' .. cur
)";

#undef SB_POST_STEP

// A token bucket KEYS[1] (fields tokens, ms): ARGV[1] now in ms, ARGV[2] tokens per second,
// ARGV[3] burst, ARGV[4] '1' to take a token or '0' to look. Returns 1 when there was one.
const char* const kBucket = R"(
local now = tonumber(ARGV[1])
local rate = tonumber(ARGV[2])
local burst = tonumber(ARGV[3])
local bucket = redis.call('HMGET', KEYS[1], 'tokens', 'ms')
local tokens = tonumber(bucket[1]) or burst
local last = tonumber(bucket[2]) or now
if now > last then
  tokens = math.min(burst, tokens + (now - last) / 1000 * rate)
  last = now
end
if tokens < 1 then return 0 end
if ARGV[4] == '1' then
  redis.call('HSET', KEYS[1], 'tokens', tostring(tokens - 1), 'ms', tostring(last))
  redis.call('PEXPIRE', KEYS[1], math.ceil(burst / rate * 1000) + 1000)
end
return 1
)";

enum ScriptIndex { kPostScript, kRankScript, kPostOnceScript, kBucketScript };
const char* const kScripts[] = {kPost, kRank, kPostOnce, kBucket};

// A command's words as hiredis takes them; the texts must outlive it.
struct Argv {
  explicit Argv(const std::vector<std::string>& args) {
    for (auto& a : args) {
      words.push_back(a.data());
      lens.push_back(a.size());
    }
  }
  int count() const { return static_cast<int>(words.size()); }
  std::vector<const char*> words;
  std::vector<size_t> lens;
};

redisReply* Command(redisContext* c, const std::vector<std::string>& args) {
  Argv a(args);
  return static_cast<redisReply*>(redisCommandArgv(c, a.count(), a.words.data(), a.lens.data()));
}

// The app and statistic are names (letters, digits, _), so ':' cannot occur in them.
std::string BoardKey(const std::string& app, const std::string& statistic, int64_t day) {
  return "sb:lb:" + app + ":" + statistic + ":" + std::to_string(day);
}

std::string SessionKey(const std::string& tokenHash) {
  return "sb:session:" + tokenHash;
}

std::string ValueText(double v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.17g", v);
  return buf;
}

// The board's scores are the values negated (see above); -0 reads as 0.
std::string ScoreText(double value) {
  return ValueText(value == 0 ? 0.0 : -value);
}
double ValueOfScore(const std::string& score) {
  double v = -std::strtod(score.c_str(), nullptr);
  return v == 0 ? 0.0 : v;
}

// "<posted µs, 16 digits>:<user>": equal values rank by the earlier post, then the user.
constexpr size_t kMemberPrefix = 17;
std::string Member(const std::string& user, int64_t postedUs) {
  char buf[24];
  std::snprintf(buf, sizeof buf,
                "%016lld:", static_cast<long long>(std::max<int64_t>(0, postedUs)));
  return buf + user;
}
std::string UserOfMember(const std::string& member) {
  if (member.size() <= kMemberPrefix || member[kMemberPrefix - 1] != ':')
    throw StoreError("Redis: a board member cannot be read");
  return member.substr(kMemberPrefix);
}

// A parsed answer, or the error Redis gave.
void Parse(const redisReply* r, RedisBoard::Reply& out, std::string& error) {
  switch (r->type) {
    case REDIS_REPLY_ERROR:
      error.assign(r->str, r->len);
      break;
    case REDIS_REPLY_NIL:
      out.nil = true;
      break;
    case REDIS_REPLY_STRING:
    case REDIS_REPLY_STATUS:
      out.text.assign(r->str, r->len);
      break;
    case REDIS_REPLY_INTEGER:
      out.text = std::to_string(r->integer);
      break;
    case REDIS_REPLY_ARRAY:
      for (size_t i = 0; i < r->elements; ++i) {
        const redisReply* e = r->element[i];
        out.items.push_back(e->type == REDIS_REPLY_INTEGER ? std::to_string(e->integer)
                            : e->type == REDIS_REPLY_NIL   ? std::string()
                                                           : std::string(e->str, e->len));
      }
      break;
    default:
      break;
  }
}

bool IsNoScript(const redisReply* r) {
  return r->type == REDIS_REPLY_ERROR && std::string_view(r->str, r->len).rfind("NOSCRIPT", 0) == 0;
}

}  // namespace

struct RedisBoard::Request {
  std::vector<std::string> cmd;
  int script = -1;
  // Called once by the lane, on its thread, with the answer or the StoreError; the lane then
  // deletes the request.
  std::function<void(Reply&&, std::exception_ptr)> done;
};

// One connection and the thread that serves it: it takes every request queued meanwhile,
// writes them all, then reads their answers in order and hands each to its caller.
struct RedisBoard::Lane {
  explicit Lane(RedisBoard& b) : board(b) {}
  ~Lane() {
    {
      std::lock_guard lock(m);
      stopping = true;
    }
    wake.notify_one();
    if (thread.joinable()) thread.join();
    if (c) redisFree(c);
  }

  void Start() {
    thread = std::thread([this] {
      pthread_setname_np(pthread_self(), "sb-redis");  // tells the lanes apart in a profile
      Run();
    });
  }

  // Takes `r` and answers it (on the lane's thread), or, when the board is shutting down,
  // answers it here with a StoreError.
  void Submit(std::unique_ptr<Request> r) {
    bool wasEmpty = false;
    {
      std::lock_guard lock(m);
      if (!stopping) {
        wasEmpty = queue.empty();
        queue.push_back(r.release());
      }
    }
    if (r)
      return Answer(r.release(), {},
                    std::make_exception_ptr(StoreError("Redis: the board is shutting down")));
    if (wasEmpty) wake.notify_one();  // else the lane has been woken already
  }

  void Run() {
    std::vector<Request*> batch;
    for (;;) {
      {
        std::unique_lock lock(m);
        wake.wait(lock, [this] { return stopping || !queue.empty(); });
        if (queue.empty()) return;  // stopping, and every request answered
        batch.swap(queue);
      }
      Serve(batch);
      batch.clear();
    }
  }

  static void Answer(Request* r, Reply&& reply, std::exception_ptr error) {
    std::unique_ptr<Request> owned(r);
    owned->done(std::move(reply), std::move(error));
  }
  static void Fail(const std::vector<Request*>& batch, size_t from, const std::string& why) {
    for (size_t i = from; i < batch.size(); ++i)
      Answer(batch[i], {}, std::make_exception_ptr(StoreError("Redis: " + why)));
  }

  // Every command here may be sent twice: reads, session copies, and score posts (a repeated
  // request id answers like the first). So requests a dropped connection left unanswered (Redis
  // restarted, or closed an idle connection) go out once more on a new one, and scripts Redis
  // has lost go out again as text.
  void Serve(std::vector<Request*> batch) {
    std::string why;
    for (int round = 0; round < 3 && !batch.empty(); ++round) batch = Exchange(batch, why);
    Fail(batch, 0, why);
  }

  // Sends `batch` on the connection (a new one when it is broken) and answers what it can.
  // Returns what to send again; `why` says what went wrong. When no connection can be made,
  // everything fails at once.
  std::vector<Request*> Exchange(const std::vector<Request*>& batch, std::string& why) {
    if (c && c->err) {
      redisFree(c);
      c = nullptr;
    }
    if (!c) {
      try {
        c = board.Connect();
      } catch (const StoreError& e) {
        Fail(batch, 0, e.what());
        return {};
      }
    }
    for (Request* r : batch) {
      Argv a(r->cmd);
      redisAppendCommandArgv(c, a.count(), a.words.data(), a.lens.data());
    }
    std::vector<Request*> again;
    for (size_t i = 0; i < batch.size(); ++i) {
      void* raw = nullptr;
      if (redisGetReply(c, &raw) != REDIS_OK || !raw) {
        why = c->err ? c->errstr : "no answer";
        if (!c->err) c->err = REDIS_ERR_EOF;  // never reused: its answers are out of step
        again.insert(again.end(), batch.begin() + static_cast<std::ptrdiff_t>(i), batch.end());
        return again;
      }
      auto* r = static_cast<redisReply*>(raw);
      Request* req = batch[i];
      if (req->script >= 0 && IsNoScript(r)) {
        req->cmd[0] = "EVAL";
        req->cmd[1] = kScripts[req->script];
        again.push_back(req);
      } else {
        Reply out;
        std::string error;
        Parse(r, out, error);
        Answer(req, std::move(out),
               error.empty() ? nullptr : std::make_exception_ptr(StoreError("Redis: " + error)));
      }
      freeReplyObject(r);
    }
    return again;
  }

  RedisBoard& board;
  redisContext* c = nullptr;
  std::mutex m;
  std::condition_variable wake;
  std::vector<Request*> queue;
  bool stopping = false;
  std::thread thread;
};

RedisBoard::RedisBoard(const std::string& host, int port, int connections)
    : host_(host), port_(port) {
  for (int i = 0; i < std::max(1, connections); ++i) {
    lanes_.push_back(std::make_unique<Lane>(*this));
    lanes_.back()->c = Connect();
  }
  for (const char* s : kScripts) {
    redisReply* r = Command(lanes_[0]->c, {"SCRIPT", "LOAD", s});
    if (!r || r->type != REDIS_REPLY_STRING) {
      std::string why = r && r->type == REDIS_REPLY_ERROR ? r->str : "no answer";
      if (r) freeReplyObject(r);
      throw StoreError("cannot load a Redis script: " + why);
    }
    shas_.emplace_back(r->str, r->len);
    freeReplyObject(r);
  }
  // When the servers began to keep request answers in the players' period hashes: the first
  // server of this form to start notes it, the ones after it read it. On a Redis that holds
  // nothing yet no earlier form can appear, so the note is 0 there.
  const int64_t nowMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
  redisReply* keys = Command(lanes_[0]->c, {"DBSIZE"});
  const bool empty = keys && keys->type == REDIS_REPLY_INTEGER && keys->integer == 0;
  if (keys) freeReplyObject(keys);
  redisReply* since = Command(
      lanes_[0]->c, {"SET", "sb:post-form", empty ? "0" : std::to_string(nowMs), "NX", "GET"});
  if (!since || (since->type != REDIS_REPLY_NIL && since->type != REDIS_REPLY_STRING)) {
    std::string why = since && since->type == REDIS_REPLY_ERROR ? since->str : "no answer";
    if (since) freeReplyObject(since);
    throw StoreError("cannot read when the score posts' stored form began: " + why);
  }
  // A note that cannot be read is taken as now: earlier forms are then looked for a while more.
  char* end = nullptr;
  formSinceMs_ = since->type == REDIS_REPLY_STRING ? std::strtoll(since->str, &end, 10)
                 : empty                           ? 0
                                                   : nowMs;
  if (since->type == REDIS_REPLY_STRING && (end != since->str + since->len || since->len == 0))
    formSinceMs_ = nowMs;
  freeReplyObject(since);
  for (auto& lane : lanes_) lane->Start();
}

RedisBoard::~RedisBoard() = default;

redisContext* RedisBoard::Connect() {
  timeval timeout{2, 0};
  redisContext* c = redisConnectWithTimeout(host_.c_str(), port_, timeout);
  if (!c || c->err) {
    std::string why = c ? c->errstr : "out of memory";
    if (c) redisFree(c);
    throw StoreError("cannot connect to Redis at " + host_ + ":" + std::to_string(port_) + ": " +
                     why);
  }
  redisSetTimeout(c, timeout);
  return c;
}

RedisBoard::Reply RedisBoard::Script(int index, const std::string& app,
                                     const std::string& statistic, int64_t day,
                                     const std::vector<std::string>& args,
                                     const std::vector<std::string>& extraKeys) {
  std::string base = BoardKey(app, statistic, day);
  std::vector<std::string> cmd = {"EVALSHA", shas_[static_cast<size_t>(index)],
                                  std::to_string(2 + extraKeys.size()), base, base + ":m"};
  cmd.insert(cmd.end(), extraKeys.begin(), extraKeys.end());
  cmd.insert(cmd.end(), args.begin(), args.end());
  return Call(std::move(cmd), index);
}

void RedisBoard::Send(std::vector<std::string> cmd, int script,
                      std::function<void(Reply&&, std::exception_ptr)> done) {
  auto r = std::make_unique<Request>();
  r->cmd = std::move(cmd);
  r->script = script;
  r->done = std::move(done);
  lanes_[next_.fetch_add(1, std::memory_order_relaxed) % lanes_.size()]->Submit(std::move(r));
}

RedisBoard::Reply RedisBoard::Call(std::vector<std::string> cmd, int script) {
  std::promise<Reply> answer;
  std::future<Reply> got = answer.get_future();
  Send(std::move(cmd), script, [&answer](Reply&& r, std::exception_ptr error) {
    if (error)
      answer.set_exception(std::move(error));
    else
      answer.set_value(std::move(r));
  });
  return got.get();  // the lane always answers: a value or a StoreError
}

double RedisBoard::Post(const std::string& app, const std::string& statistic, int64_t day,
                        const std::string& user, double value, bool force, int64_t postedUs,
                        int64_t expiresAt, int64_t nowS) {
  Reply r = Script(kPostScript, app, statistic, day,
                   {user, ScoreText(value), force ? "1" : "0", Member(user, postedUs),
                    std::to_string(std::max<int64_t>(1, expiresAt - nowS))});
  return ValueOfScore(r.text);
}

std::vector<std::string> RedisBoard::PostOnceCommand(const ScorePost& p) const {
  // Request ids are letters, digits, - and _; user ids hex: neither contains ':'.
  const std::string player = p.app + ":" + p.user;
  const std::string base = BoardKey(p.app, p.statistic, p.day);
  // The answers' lifetime cuts time into periods: an answer made in one period is over by the
  // end of the next, so the current period's hash and the one before hold every live answer,
  // and a period's hash may go an hour after the end of the next (the hour for servers'
  // clocks a little apart).
  const int64_t keepS = std::max<int64_t>(1, p.answerSeconds);
  const int64_t period = p.nowMs / (keepS * 1000);
  const std::string posts = "sb:post:" + player + ":";
  std::vector<std::string> cmd;
  cmd.reserve(22);
  cmd = {"EVALSHA", shas_[kPostOnceScript], "7", base, base + ":m", posts + std::to_string(period),
         posts + std::to_string(period - 1), "sb:rate:" + player,
         p.sessionHash.empty() ? std::string() : SessionKey(p.sessionHash),
         // Answers under keys of their own were stored by servers that ran before this form's
         // start; they are gone once an answer's lifetime has passed since then.
         p.nowMs < formSinceMs_ + keepS * 1000 ? "sb:req:" + player + ":" + p.requestId
                                               : std::string()};
  cmd.push_back(p.user);
  cmd.push_back(ScoreText(p.value));
  cmd.push_back(p.force ? "1" : "0");
  cmd.push_back(Member(p.user, p.postedUs));
  cmd.push_back(std::to_string(std::max<int64_t>(1, p.expiresAt - p.nowMs / 1000)));
  cmd.push_back(std::to_string(p.day));
  cmd.push_back(p.requestId);
  cmd.push_back(std::to_string(p.nowMs));
  cmd.push_back(ValueText(p.postsPerSecond));
  cmd.push_back(ValueText(p.burst));
  cmd.push_back(p.app + " " + p.user + " ");
  cmd.push_back(std::to_string(p.nowMs + keepS * 1000));
  cmd.push_back(std::to_string((period + 2) * keepS + 3600 - p.nowMs / 1000));
  return cmd;
}

namespace {

ScorePostResult ReadPostOnce(const RedisBoard::Reply& r) {
  const std::string& a = r.text;
  ScorePostResult out;
  if (a == "l" || a == "n") {
    out.outcome = a == "l" ? ScorePostResult::kRateLimited : ScorePostResult::kNoSession;
    return out;
  }
  if (a.size() < 4 || (a[0] != 'p' && a[0] != 'r' && a[0] != 'o') || a[1] != ' ')
    throw StoreError("Redis: the score post answered \"" + a.substr(0, 40) + "\"");
  out.outcome = a[0] == 'p' ? ScorePostResult::kPosted : ScorePostResult::kRepeated;
  const char* day = a.c_str() + 2;
  char* end = nullptr;
  out.day = std::strtoll(day, &end, 10);
  if (end == day || *end != ' ')
    throw StoreError("Redis: a stored score post answer cannot be read");
  const char* value = end + 1;
  out.value = std::strtod(value, &end);
  if (end == value || end != a.c_str() + a.size())
    throw StoreError("Redis: a stored score post answer cannot be read");
  if (a[0] != 'o') out.value = -out.value;  // the board's score is the value negated
  if (out.value == 0) out.value = 0;        // "-0" from a negated 0
  return out;
}

}  // namespace

ScorePostResult RedisBoard::PostOnce(const ScorePost& p) {
  return ReadPostOnce(Call(PostOnceCommand(p), kPostOnceScript));
}

void RedisBoard::PostOnceThen(const ScorePost& p, PostThen then) {
  auto done = [then = std::move(then)](Reply&& r, std::exception_ptr error) {
    ScorePostResult out;
    if (!error) {
      try {
        out = ReadPostOnce(r);
      } catch (...) {
        error = std::current_exception();
      }
    }
    then(out, std::move(error));
  };
  Send(PostOnceCommand(p), kPostOnceScript, std::move(done));
}

std::vector<BoardRow> RedisBoard::Top(const std::string& app, const std::string& statistic,
                                      int64_t day, int skip, int limit) {
  if (limit <= 0) return {};
  Reply r = Call({"ZRANGE", BoardKey(app, statistic, day), std::to_string(skip),
                  std::to_string(int64_t{skip} + limit - 1), "WITHSCORES"});
  std::vector<BoardRow> rows;
  for (size_t i = 0; i + 1 < r.items.size(); i += 2)
    rows.push_back(
        {skip + static_cast<int>(i / 2), UserOfMember(r.items[i]), ValueOfScore(r.items[i + 1])});
  return rows;
}

std::optional<int> RedisBoard::RankOf(const std::string& app, const std::string& statistic,
                                      int64_t day, const std::string& user) {
  Reply r = Script(kRankScript, app, statistic, day, {user});
  if (r.nil) return std::nullopt;
  return std::atoi(r.text.c_str());
}

// A take may reach Redis twice when a connection drops before its answer (see Lane::Serve):
// the limit is then stricter by a token, never looser.
class RedisBoard::Buckets : public TokenBuckets {
 public:
  Buckets(RedisBoard& board, std::string prefix, double perSecond, double burst)
      : board_(board),
        prefix_(std::move(prefix)),
        rate_(ValueText(perSecond)),
        burst_(ValueText(burst)) {}
  bool Allow(const std::string& key, int64_t nowMs) override { return Ask(key, nowMs, "1"); }
  bool Peek(const std::string& key, int64_t nowMs) override { return Ask(key, nowMs, "0"); }

 private:
  bool Ask(const std::string& key, int64_t nowMs, const char* take) {
    Reply r = board_.Call({"EVALSHA", board_.shas_[kBucketScript], "1", prefix_ + key,
                           std::to_string(nowMs), rate_, burst_, take},
                          kBucketScript);
    return r.text == "1";
  }
  RedisBoard& board_;
  std::string prefix_, rate_, burst_;
};

std::unique_ptr<TokenBuckets> RedisBoard::SharedBuckets(const std::string& name, double perSecond,
                                                        double burst) {
  return std::make_unique<Buckets>(*this, "sb:limit:" + name + ":", perSecond, burst);
}

// A session's copy: "app user expiresMs" under sb:session:{token hash}, expiring with it.
void RedisBoard::PutSession(const std::string& tokenHash, const SessionRecord& s, int64_t nowMs) {
  Call({"SET", SessionKey(tokenHash), s.app + " " + s.user + " " + std::to_string(s.expiresAtMs),
        "PX", std::to_string(std::max<int64_t>(1, s.expiresAtMs - nowMs))});
}

void RedisBoard::DropSession(const std::string& tokenHash) {
  Call({"DEL", SessionKey(tokenHash)});
}

bool RedisBoard::Healthy() {
  try {
    return Call({"PING"}).text == "PONG";
  } catch (const StoreError&) {
    return false;
  }
}

}  // namespace sbs
