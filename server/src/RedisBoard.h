#pragma once
// The daily boards on Redis: one sorted set per app, statistic and day (sb:lb:{app}:{stat}:
// {day}) kept in rank order, so a page of the board is one ZRANGE and a rank one ZRANK
// whatever the number of equal values, and a hash beside it from each user to its member;
// both expire when the day's board may be dropped. Posts are Lua scripts, so each is atomic:
// two posts for one user at once keep the better value, and equal values rank by the earlier
// post. A score post can also be done in one step with its request id's answer and the
// player's rate limit (both in one hash per player and period, sb:post:{app}:{user}:{period})
// and a check of the caller's session against the copy kept here (sb:session:{token hash}), so
// it costs one round trip and the limit holds across servers. Requests are pipelined: a few
// connections, each sending every request waiting for it at once and reading the answers in order,
// so Redis reads and answers many requests per system call. Every value travels as a separate
// argument.

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Board.h"
#include "SessionCopy.h"

struct redisContext;

namespace sbs {

class RedisBoard : public Board, public SessionCopy {
 public:
  // `connections` pipelined connections (see Lane); throws StoreError when Redis cannot be
  // reached or refuses the scripts.
  RedisBoard(const std::string& host, int port, int connections);
  ~RedisBoard() override;

  double Post(const std::string& app, const std::string& statistic, int64_t day,
              const std::string& user, double value, bool force, int64_t postedUs,
              int64_t expiresAt, int64_t nowS) override;
  std::vector<BoardRow> Top(const std::string& app, const std::string& statistic, int64_t day,
                            int skip, int limit) override;
  std::optional<int> RankOf(const std::string& app, const std::string& statistic, int64_t day,
                            const std::string& user) override;
  bool Healthy() override;
  bool PostsOnce() const override { return true; }
  ScorePostResult PostOnce(const ScorePost& p) override;
  // The lane's thread reads the answer and calls `then`: the caller never waits.
  bool PostsWithoutWaiting() const override { return true; }
  void PostOnceThen(const ScorePost& p, PostThen then) override;
  // Buckets under sb:limit:{name}:{key}, taken and refilled by a script (atomic across
  // servers), each expiring once it would be full again.
  std::unique_ptr<TokenBuckets> SharedBuckets(const std::string& name, double perSecond,
                                              double burst) override;

  // The copy of the sessions the score post checks (see SessionCopy).
  void PutSession(const std::string& tokenHash, const SessionRecord& s, int64_t nowMs) override;
  void DropSession(const std::string& tokenHash) override;

  struct Reply;  // a parsed answer

 private:
  struct Request;
  struct Lane;
  class Buckets;

  redisContext* Connect();
  // Runs the script `index` with the day's two keys, then `extraKeys`, and `args`.
  Reply Script(int index, const std::string& app, const std::string& statistic, int64_t day,
               const std::vector<std::string>& args,
               const std::vector<std::string>& extraKeys = {});
  // Sends `cmd` and waits for its answer; `script` names the script an EVALSHA runs (sent as
  // text when Redis no longer has it).
  Reply Call(std::vector<std::string> cmd, int script = -1);
  // Sends `cmd` on a lane, which calls `done` with the answer or the StoreError.
  void Send(std::vector<std::string> cmd, int script,
            std::function<void(Reply&&, std::exception_ptr)> done);
  std::vector<std::string> PostOnceCommand(const ScorePost& p) const;

  std::string host_;
  int port_;
  std::vector<std::string> shas_;
  int64_t formSinceMs_ = 0;  // when servers began to store posts' answers as they do now
  std::vector<std::unique_ptr<Lane>> lanes_;
  std::atomic<unsigned> next_{0};
};

}  // namespace sbs
