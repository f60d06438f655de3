// The SQLite store's one writer thread: writes from many threads at once all land, each seen
// by the next read; a write that fails leaves the other writes of its batch standing.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>
#include <vector>

#include "Secrets.h"
#include "SqliteStore.h"
#include "services/SqliteDb.h"

namespace sbtest {
namespace {

using nlohmann::json;

json Seq(int v) {
  return {{"Seq", {{"type", "int32"}, {"value", v}}}};
}

TEST(SqliteStoreTest, ConcurrentWritesLandAndAFailedOneLeavesTheOthers) {
  auto dir = std::filesystem::temp_directory_path() /
             ("sbs-store-" + sbs::Secrets::RandomToken().substr(0, 12));
  std::filesystem::create_directories(dir);
  std::string path = (dir / "server.db").string();
  const sbs::ObjectLimits limits{100, 1 << 20, 1000};
  constexpr int kPlayers = 16, kSaves = 40;
  const std::string broken(32, 'b');
  auto idOf = [](int p) {
    std::string id = std::to_string(p);
    return std::string(32 - id.size(), '0') + id;
  };
  {
    sbs::SqliteStore store(path, 2);
    int64_t version = 0;
    for (int p = 0; p < kPlayers; ++p)
      ASSERT_EQ(store.CreateObject("app", "p" + std::to_string(p), "PlayerData", idOf(p), Seq(0),
                                   limits, 0, version),
                sbs::CreateOutcome::kCreated);
    ASSERT_EQ(store.CreateObject("app", "x", "PlayerData", broken, Seq(0), limits, 0, version),
              sbs::CreateOutcome::kCreated);
    {  // a stored key set that no longer reads as JSON: every save of it fails in the store
      eng::SqliteDb side(path, 5000, false);
      side.Exec("UPDATE objects SET keys = 'not json' WHERE id = '" + broken + "'");
    }
    std::atomic<int> brokenFailures{0};
    std::vector<std::thread> threads;
    for (int p = 0; p < kPlayers; ++p)
      threads.emplace_back([&, p] {
        std::string owner = "p" + std::to_string(p);
        for (int i = 1; i <= kSaves; ++i) {
          int64_t v = 0;
          // Each save expects the version the last one answered: a save answered before its
          // commit, or lost with a failed neighbour, shows here as a conflict.
          EXPECT_EQ(store.SaveObject("app", owner, "PlayerData", idOf(p), Seq(i), i, limits, i, v),
                    sbs::SaveOutcome::kSaved);
          EXPECT_EQ(v, i + 1);
          auto read = store.Object("app", "PlayerData", idOf(p));
          ASSERT_TRUE(read);
          EXPECT_EQ(read->version, i + 1);
          try {
            store.SaveObject("app", "x", "PlayerData", broken, Seq(i), std::nullopt, limits, i, v);
          } catch (const sbs::StoreError&) {
            ++brokenFailures;
          }
        }
      });
    for (auto& t : threads) t.join();
    EXPECT_EQ(brokenFailures, kPlayers * kSaves);
  }
  sbs::SqliteStore reopened(path, 1);  // every answered write was committed
  for (int p = 0; p < kPlayers; ++p) {
    auto o = reopened.Object("app", "PlayerData", idOf(p));
    ASSERT_TRUE(o);
    EXPECT_EQ(o->version, kSaves + 1);
    EXPECT_EQ(o->keys, Seq(kSaves));
  }
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

}  // namespace
}  // namespace sbtest
