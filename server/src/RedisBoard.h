#pragma once
// The daily boards on Redis: one sorted set per app, statistic and day (member: user, score:
// value) and a hash beside it with the time of each user's stored post, both expiring when the
// day's board may be dropped. Updates and rank reads are Lua scripts, so each is atomic: two
// posts for one user at once keep the better value, and equal values rank by the earlier post.
// A pool of connections; every value travels as a separate argument.

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "Board.h"

struct redisContext;

namespace sbs {

class RedisBoard : public Board {
 public:
  RedisBoard(const std::string& host, int port, int connections);  // throws StoreError
  ~RedisBoard() override;

  double Post(const std::string& app, const std::string& statistic, int64_t day,
              const std::string& user, double value, bool force, int64_t postedUs,
              int64_t expiresAt, int64_t nowS) override;
  std::vector<BoardRow> Top(const std::string& app, const std::string& statistic, int64_t day,
                            int skip, int limit) override;
  std::optional<int> RankOf(const std::string& app, const std::string& statistic, int64_t day,
                            const std::string& user) override;
  bool Healthy() override;

  struct Reply;  // a parsed answer

 private:
  redisContext* Connect();
  // Runs the script `index` with the day's two keys and `args`.
  Reply Script(int index, const std::string& app, const std::string& statistic, int64_t day,
               const std::vector<std::string>& args);

  std::string host_;
  int port_;
  std::vector<std::string> shas_;
  std::mutex m_;
  std::condition_variable freed_;
  std::vector<redisContext*> all_, idle_;
};

}  // namespace sbs
