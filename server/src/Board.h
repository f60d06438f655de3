#pragma once
// The daily leaderboards: per app, statistic and day, one value per user, ranked by value
// descending and, for equal values, by the earlier post. May throw StoreError.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sbs {

struct BoardRow {
  int rank = 0;  // from 0
  std::string user;
  double value = 0;
};

class Board {
 public:
  virtual ~Board() = default;
  // Keeps the better of the stored and the posted value (or the posted one when forced);
  // returns the value stored afterwards. `postedUs` orders equal values; `expiresAt` (Unix
  // seconds) is when the day's board may be dropped, `nowS` the server's time now.
  virtual double Post(const std::string& app, const std::string& statistic, int64_t day,
                      const std::string& user, double value, bool force, int64_t postedUs,
                      int64_t expiresAt, int64_t nowS) = 0;
  virtual std::vector<BoardRow> Top(const std::string& app, const std::string& statistic,
                                    int64_t day, int skip, int limit) = 0;
  virtual std::optional<int> RankOf(const std::string& app, const std::string& statistic,
                                    int64_t day, const std::string& user) = 0;
  virtual bool Healthy() = 0;
};

}  // namespace sbs
