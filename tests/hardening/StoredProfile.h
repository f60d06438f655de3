/*
 * Seeds a folder with one known player's profile, reads stored objects back, and judges whether
 * their values are plausible. StoreGoodProfile runs a short session of its own and returns the
 * object id, which a later LocalWorld on the same folder can pass to Fetch. The object Fetch
 * returns can then go to ExpectSoundStoredProfile, which uses CleanDigits for the number strings.
 * The helpers report through gtest, so they have to be called from a running test.
 */
#pragma once
// A returning player's known good profile on the real store, and checks of what is stored.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "flow/LocalWorld.h"
#include "support/Await.h"
#include "support/TempDir.h"

// "0" and "777" pass; "", "007" and "-5" do not.
inline bool CleanDigits(const std::string& s) {
  if (s.empty() || (s.size() > 1 && s[0] == '0')) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// The store is drained between asking and taking the answer. A failed fetch marks the test as
// failed but still returns an empty object, so a caller has to expect missing keys.
inline eng::CloudObject Fetch(LocalWorld& w, const std::string& id) {
  auto fetched = w.svc->Store().FetchObject("PlayerData", id);
  w.svc->Store().WaitIdle();
  auto r = Answer(fetched);
  EXPECT_TRUE(r.ok());
  return r.ok() ? r.value() : eng::CloudObject{};
}

// Every profile key the game saves holds a sound value (but `except`, left as it was stored).
inline void ExpectSoundStoredProfile(const eng::CloudObject& o, const std::string& except = "") {
  for (const char* key : {"Exp", "Money", "AdExp", "HighestScore"}) {
    if (key == except) continue;
    const eng::CloudValue* v = o.Get(key);
    // A fatal check in this void helper leaves the helper, not the calling test, which carries on
    // with its next statement.
    ASSERT_NE(v, nullptr) << key;
    ASSERT_TRUE(std::holds_alternative<std::string>(*v)) << key;
    EXPECT_TRUE(CleanDigits(std::get<std::string>(*v))) << key;
  }
  const std::pair<const char*, std::pair<int, int>> ranges[] = {{"Level", {1, 1000000}},
                                                                {"CurRobotId", {1, 999}},
                                                                {"CurCharacterId", {1, 9}},
                                                                {"HasRegistered", {0, 3}}};
  for (const auto& [key, range] : ranges) {
    if (key == except) continue;
    const eng::CloudValue* v = o.Get(key);
    ASSERT_NE(v, nullptr) << key;
    ASSERT_TRUE(std::holds_alternative<int32_t>(*v)) << key;
    EXPECT_GE(std::get<int32_t>(*v), range.first) << key;
    EXPECT_LE(std::get<int32_t>(*v), range.second) << key;
  }
  if (except != "RegisterTime") {
    const eng::CloudValue* r = o.Get("RegisterTime");
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(std::holds_alternative<eng::DateTime>(*r));
  }
  if (except == "TalentLevel") return;
  const eng::CloudValue* t = o.Get("TalentLevel");
  ASSERT_NE(t, nullptr);
  ASSERT_TRUE(std::holds_alternative<std::vector<int32_t>>(*t));
  const auto& levels = std::get<std::vector<int32_t>>(*t);
  // The list has a fixed length of 1000 whatever the number of talents in use, with levels from 0
  // to 20.
  EXPECT_EQ(levels.size(), 1000u);
  for (int32_t l : levels) {
    EXPECT_GE(l, 0);
    EXPECT_LE(l, 20);
  }
}

// A returning player with a known good profile, stored in `dir`; returns its object id.
inline std::string StoreGoodProfile(const std::string& dir) {
  // This world is destroyed on return, before the caller builds another one on the same folder.
  LocalWorld w(dir);
  w.SignIn();
  EXPECT_TRUE(w.Start());
  PlayerData& PD = *w.DM->PD;
  PD.Money.Value = "777";
  PD.Exp.Value = "12";
  PD.AdExp.Value = "3";
  PD.HighestScore.Value = "4567";
  PD.Level = 3;
  PD.CurRobotId = 2;
  PD.CurCharacterId = 2;
  PD.T[1].Level = 4;
  w.DM->PlayerDataUpload();
  // Talent levels have their own upload call: T[1].Level = 4 set above is stored as the first
  // element of TalentLevel.
  w.DM->TalentDataUpload();
  w.Step(3);
  w.svc->Store().WaitIdle();
  return w.DM->PlayerDataObjectId;
}
