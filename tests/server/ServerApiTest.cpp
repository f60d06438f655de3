// The server's API against real storage: access, versions, idempotency, limits, ranks and the
// day boundary, bad input, sessions.

#include <thread>
#include <vector>

#include <hiredis/hiredis.h>
#include <libpq-fe.h>

#include <future>

#include "RedisBoard.h"
#include "ServerFixture.h"

namespace sbtest {
namespace {

using ApiTest = ServerTest;

// Alice gets one object and one score first, then the table sends each request with a session and
// app of its own, and the end of the test checks the stored state. The status codes draw the line
// the API keeps: 401 when no valid session stands behind the request, 403 when the session or app
// is known but has no right to the target.
TEST_P(ApiTest, AccessTableOwnOtherAnonymousAndWrongApp) {
  Player alice = Login("alice"), bob = Login("bob");
  Reply made = Send("POST", "/v1/objects/PlayerData", json{{"keys", {{"nickname", Str("甲")}}}},
                    alice.session);
  ASSERT_EQ(made.status, 201);
  std::string obj = "/v1/objects/PlayerData/" + made.body["id"].get<std::string>();
  std::string patch = json{{"keys", {{"Money", Str("1")}}}}.dump();
  // This exact body is sent twice: here as the real post, and in the table's last row as a replay
  // under the same request id, which must again be answered 200.
  std::string score = json{{"value", 1.5}, {"requestId", "req-access-1"}}.dump();
  std::string aliceScores = "/v1/leaderboards/DailyScore/users/" + alice.id + "/scores";
  ASSERT_EQ(Call("POST", aliceScores, score, alice.session).status, 200);
  // Only the session is filled in, from a login made with the second app's credentials. No row
  // needs this player's id.
  Player otherApp;
  {
    json body{{"unionId", "carol"}, {"displayName", "丙"}, {"accountToken", "acct-carol"}};
    Reply r = Call("POST", "/v1/sessions", body.dump(), "", otherAppId, otherAppToken);
    ASSERT_EQ(r.status, 200);
    otherApp.session = r.body["session"];
  }

  // An empty session makes the request anonymous, as the 401 rows show. An empty app and token
  // stand for the test's own app, since the rows that expect 200 leave both empty.
  struct Case {
    const char* what;
    std::string method, path, body, session, app, token;
    int status;
  };
  // The rows run in order against one store, so a row can see what an earlier one wrote. The
  // refused scores are 9.0, above alice's 1.5, so one that slipped through would replace hers on
  // the board, and each valid one has a request id of its own, so none can be mistaken for a
  // retry. The row with the broken body "{" expects 401 and not 400: the session is judged before
  // the body.
  std::vector<Case> cases = {
      {"own object", "GET", obj, "", alice.session, "", "", 200},
      {"own object saved", "PATCH", obj, patch, alice.session, "", "", 200},
      {"own user", "GET", "/v1/users/" + alice.id, "", alice.session, "", "", 200},
      {"other player's object", "GET", obj, "", bob.session, "", "", 403},
      {"other player's object saved", "PATCH", obj, patch, bob.session, "", "", 403},
      {"other player's user", "GET", "/v1/users/" + alice.id, "", bob.session, "", "", 403},
      {"other player's user keys", "PATCH", "/v1/users/" + alice.id,
       json{{"keys", {{"username", Str("x")}}}}.dump(), bob.session, "", "", 403},
      {"score for another user", "POST", aliceScores,
       json{{"value", 9.0}, {"requestId", "req-access-2"}}.dump(), bob.session, "", "", 403},
      {"board read by another player", "GET", "/v1/leaderboards/DailyScore", "", bob.session, "",
       "", 200},
      {"around another player", "GET", "/v1/leaderboards/DailyScore/around/" + alice.id, "",
       bob.session, "", "", 200},
      {"anonymous object", "GET", obj, "", "", "", "", 401},
      {"anonymous board", "GET", "/v1/leaderboards/DailyScore", "", "", "", "", 401},
      {"made-up session", "GET", obj, "", std::string(64, 'a'), "", "", 401},
      {"wrong app token", "GET", obj, "", alice.session, appId, "not-the-token", 403},
      {"unknown app", "POST", "/v1/sessions", "{}", "", "nobody", "x", 403},
      {"session of another app", "GET", "/v1/users/me", "", otherApp.session, "", "", 403},
      // A score post checks its session in the same step as the post where the board can.
      {"anonymous score", "POST", aliceScores,
       json{{"value", 9.0}, {"requestId", "req-access-3"}}.dump(), "", "", "", 401},
      {"score with a made-up session", "POST", aliceScores,
       json{{"value", 9.0}, {"requestId", "req-access-4"}}.dump(), std::string(64, 'a'), "", "",
       401},
      {"bad score with a made-up session", "POST", aliceScores, "{", std::string(64, 'a'), "", "",
       401},
      {"score with another app's session", "POST", aliceScores,
       json{{"value", 9.0}, {"requestId", "req-access-5"}}.dump(), otherApp.session, "", "", 403},
      {"score for a malformed user id", "POST", "/v1/leaderboards/DailyScore/users/x/scores",
       json{{"value", 9.0}, {"requestId", "req-access-6"}}.dump(), bob.session, "", "", 403},
      {"own score replayed", "POST", aliceScores, score, alice.session, "", "", 200},
  };
  for (auto& c : cases) {
    Reply r = Call(c.method, c.path, c.body, c.session, c.app, c.token);
    EXPECT_EQ(r.status, c.status) << c.what << ": " << r.body.dump();
  }
  // Nothing the refused requests tried reached the store.
  Reply after = Call("GET", obj, "", alice.session);
  // The create made version 1 and alice's own PATCH in the table made 2. Had bob's PATCH been
  // applied, this would be 3.
  EXPECT_EQ(after.body["version"], 2);
  Reply top = Call("GET", "/v1/leaderboards/DailyScore", "", alice.session);
  // One row means that no refused post put bob or the other app's player on the board. It is an
  // ASSERT because the next line indexes the row.
  ASSERT_EQ(top.body["rows"].size(), 1u);
  EXPECT_EQ(top.body["rows"][0]["value"], 1.5);
}

// The stored version goes 1 (create), 2 (first save), 2 (stale save refused), 3 (save without a
// version). The version in a PATCH is the one the writer last read, and the save goes through only
// if it is still current.
TEST_P(ApiTest, SavesSetOnlyTheGivenKeysAndRefuseAStaleVersion) {
  Player p = Login("saver");
  Reply made = Send("POST", "/v1/objects/PlayerData",
                    json{{"keys", {{"nickname", Str("甲")}, {"Level", Int(1)}}}}, p.session);
  std::string obj = "/v1/objects/PlayerData/" + made.body["id"].get<std::string>();

  Reply first = Send("PATCH", obj, json{{"keys", {{"Level", Int(2)}}}, {"version", 1}}, p.session);
  EXPECT_EQ(first.status, 200);
  EXPECT_EQ(first.body["version"], 2);
  // A second writer that read version 1 is refused and told the current version.
  Reply stale = Send("PATCH", obj, json{{"keys", {{"Level", Int(9)}}}, {"version", 1}}, p.session);
  EXPECT_EQ(stale.status, 409);
  // The refusal carries the current version, 2, so the client learns how far behind it is. The
  // Level 9 it tried to write must not turn up in the read at the end.
  EXPECT_EQ(stale.body["version"], 2);
  // Without a version the keys are set on top of whatever is stored.
  Reply blind = Send("PATCH", obj, json{{"keys", {{"Money", Str("500")}}}}, p.session);
  // 3 and not 4: the refused save used up no version number.
  EXPECT_EQ(blind.body["version"], 3);

  Reply got = Call("GET", obj, "", p.session);
  EXPECT_EQ(got.body["version"], 3);
  // Each key comes from a different request: nickname from the create, Level from the first save,
  // Money from the last. Comparing the whole object also catches a key that was lost or added.
  EXPECT_EQ(got.body["keys"],
            (json{{"nickname", Str("甲")}, {"Level", Int(2)}, {"Money", Str("500")}}));
  // An id of the usual 32 characters that names no object gives 404, while another player's
  // existing object gives 403 in the access test.
  EXPECT_EQ(Call("GET", "/v1/objects/PlayerData/" + std::string(32, '0'), "", p.session).status,
            404);
}

// Two kinds of retry are covered. A score post is recognised by its request id and gets the stored
// answer back; a create is recognised by the object id the client chose.
TEST_P(ApiTest, RetriedRequestsAnswerLikeTheFirst) {
  Player p = Login("retry");
  std::string scores = "/v1/leaderboards/DailyScore/users/me/scores";
  Reply first =
      Send("POST", scores, json{{"value", 3.0}, {"requestId", "same-request"}}, p.session);
  ASSERT_EQ(first.status, 200);
  // The same request id with another value: the stored answer, and the board keeps 3.
  Reply again =
      Send("POST", scores, json{{"value", 7.0}, {"requestId", "same-request"}}, p.session);
  EXPECT_EQ(again.status, 200);
  // The whole body is compared, not just the value, so the day fields of the retried answer must
  // match the first one too.
  EXPECT_EQ(again.body, first.body);
  Reply top = Call("GET", "/v1/leaderboards/DailyScore", "", p.session);
  // The board keeps a player's better value, so 7 would have replaced 3 if the second request had
  // counted as a post of its own.
  EXPECT_EQ(top.body["rows"][0]["value"], 3.0);

  // A create retried with the client's id makes one object, not two.
  std::string id = sbs::Secrets::RandomToken().substr(0, 32);
  json create{{"id", id}, {"keys", {{"nickname", Str("x")}}}};
  EXPECT_EQ(Send("POST", "/v1/objects/PlayerData", create, p.session).status, 201);
  Reply retried = Send("POST", "/v1/objects/PlayerData", create, p.session);
  // 201 says the object was made by this request, 200 that it was already there. Version 1 shows
  // that the retry was not applied as a save either.
  EXPECT_EQ(retried.status, 200);
  EXPECT_EQ(retried.body["version"], 1);
  Player q = Login("thief");
  // The same id from another player is a conflict: the object is neither handed to the second
  // player nor made a second time.
  EXPECT_EQ(Send("POST", "/v1/objects/PlayerData", create, q.session).status, 409);
}

// Each player has a bucket of 3 tokens that gains one per second of the test's clock. `now` moves
// only when the test moves it, so however slowly the test runs, no token comes back between the
// posts.
TEST_P(ApiTest, ScorePostsAreRateLimitedPerPlayer) {
  StartServer([](sbs::ServerSettings& s) {
    s.scoreBurst = 3;
    s.scorePostsPerSecond = 1;
  });
  Player a = Login("fast"), b = Login("calm");
  auto post = [&](const Player& p, const std::string& rid) {
    return Send("POST", "/v1/leaderboards/DailyScore/users/me/scores",
                json{{"value", 1.0}, {"requestId", rid}}, p.session)
        .status;
  };
  for (int i = 0; i < 3; ++i) EXPECT_EQ(post(a, "burst-00" + std::to_string(i)), 200);
  EXPECT_EQ(post(a, "burst-003"), 429);
  EXPECT_EQ(post(a, "burst-000"), 200);  // a retry of an answered post is not a new post
  EXPECT_EQ(post(b, "other-000"), 200);  // another player has a bucket of its own
  // 1000 ms at one token per second refills exactly one token: burst-003 takes it, and burst-004
  // finds the bucket empty again.
  now += 1000;
  EXPECT_EQ(post(a, "burst-003"), 200);  // the refused id may be used again once refilled
  EXPECT_EQ(post(a, "burst-004"), 429);
}

// Five players post in a shuffled order, then the board is read whole, by page and around a user.
// Ranks count from 0, so the best player has rank 0 and the last of five has rank 4.
TEST_P(ApiTest, RanksBreakTiesByTheEarlierPostAndCentreOnTheUser) {
  std::vector<Player> p;
  for (const char* n : {"p0", "p1", "p2", "p3", "p4"}) {
    p.push_back(Login(n));
    Send("PATCH", "/v1/users/me", json{{"keys", {{"username", Str(std::string("名") + n)}}}},
         p.back().session);
  }
  // p1 and p3 tie at 5.0; p3 posted first, so p3 ranks above p1.
  double values[] = {9.0, 5.0, 1.0, 5.0, 7.0};
  int order[] = {3, 0, 4, 1, 2};
  // The posts arrive as p3 (5.0), p0 (9.0), p4 (7.0), p1 (5.0), p2 (1.0). In the tie p3 posts
  // before p1 but logged in after, so a tie broken by login order would give a different board.
  for (int i : order) {
    Reply r = Send("POST", "/v1/leaderboards/DailyScore/users/me/scores",
                   json{{"value", values[i]}, {"requestId", "rank-000" + std::to_string(i)}},
                   p[i].session);
    ASSERT_EQ(r.status, 200);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  Reply top = Call("GET", "/v1/leaderboards/DailyScore?limit=13&keys=username", "", p[2].session);
  ASSERT_EQ(top.status, 200);
  // By value this is 9.0, 7.0, 5.0, 5.0, 1.0, with p3 ahead of p1 in the tie.
  std::vector<std::string> expected = {p[0].id, p[4].id, p[3].id, p[1].id, p[2].id};
  ASSERT_EQ(top.body["rows"].size(), 5u);
  for (int r = 0; r < 5; ++r) {
    EXPECT_EQ(top.body["rows"][r]["rank"], r);
    EXPECT_EQ(top.body["rows"][r]["userId"], expected[r]) << "rank " << r;
  }
  // Row 2 is p3, whose username was set to 名p3 above. Each player has a different name, so keys
  // attached to the wrong row would show.
  EXPECT_EQ(top.body["rows"][2]["userKeys"]["username"], Str("名p3"));

  Reply page = Call("GET", "/v1/leaderboards/DailyScore?skip=3&limit=2", "", p[0].session);
  // The rank is the place on the whole board, not in the page: the first row after skip=3 has rank
  // 3, not 0.
  EXPECT_EQ(page.body["rows"][0]["rank"], 3);
  EXPECT_EQ(page.body["rows"][0]["userId"], p[1].id);

  // With a limit of 1 the window around a user shrinks to that user's own row, which is how a
  // player's own rank is read.
  Reply own = Call("GET", "/v1/leaderboards/DailyScore/around/me?limit=1", "", p[1].session);
  ASSERT_EQ(own.body["rows"].size(), 1u);
  EXPECT_EQ(own.body["rows"][0]["rank"], 3);
  EXPECT_EQ(own.body["rows"][0]["value"], 5.0);
  // Three rows centred on p3 at rank 2 cover ranks 1 to 3: p4, p3, p1.
  Reply around =
      Call("GET", "/v1/leaderboards/DailyScore/around/" + p[3].id + "?limit=3", "", p[0].session);
  ASSERT_EQ(around.body["rows"].size(), 3u);
  EXPECT_EQ(around.body["rows"][0]["rank"], 1);
  EXPECT_EQ(around.body["rows"][1]["userId"], p[3].id);
  // A player who has not posted has no place to centre on, and gets no rows.
  Player absent = Login("absent");
  EXPECT_TRUE(Call("GET", "/v1/leaderboards/DailyScore/around/me", "", absent.session)
                  .body["rows"]
                  .empty());

  // A post that is not better keeps the stored one and its time (p1 stays below p3); a
  // better one moves the player (one row each still); 0 is stored and shown as 0.
  auto post = [&](const Player& who, double v, const std::string& rid) {
    return Send("POST", "/v1/leaderboards/DailyScore/users/me/scores",
                json{{"value", v}, {"requestId", rid}}, who.session);
  };
  EXPECT_EQ(post(p[1], 5.0, "rank-again-1").body["value"], 5.0);
  EXPECT_EQ(post(p[2], 8.0, "rank-better-2").body["value"], 8.0);
  // The default of -1.0 keeps an answer without a value apart from a real 0, which a default of 0
  // would hide.
  EXPECT_EQ(post(absent, 0.0, "rank-zero-a").body.value("value", -1.0), 0.0);
  top = Call("GET", "/v1/leaderboards/DailyScore?limit=13", "", p[0].session);
  // The values are now 9, 8, 7, 5, 5, 0. p2 has moved from last place to second, and p1's repeated
  // 5.0 has not changed the order of the tie.
  expected = {p[0].id, p[2].id, p[4].id, p[3].id, p[1].id, absent.id};
  ASSERT_EQ(top.body["rows"].size(), expected.size());
  for (size_t r = 0; r < expected.size(); ++r)
    EXPECT_EQ(top.body["rows"][r]["userId"], expected[r]) << "rank " << r;
  // The text is compared because == treats 0, 0.0 and -0.0 as equal numbers. A zero that had been
  // negated for storage and came back as -0.0 would pass a numeric check but print as "-0.0".
  EXPECT_EQ(top.body["rows"][5]["value"].dump(), "0.0");
}

TEST_P(ApiTest, TheDayEndsAtLocalMidnightOfTheConfiguredZone) {
  // 2024-03-10 23:59:59 at UTC+8 is 15:59:59 UTC.
  const int64_t lastSecond = 1710086399;
  // The test's clock runs in milliseconds, while dayEndsAt is in seconds, hence the factor of 1000
  // here and the plain second in the checks.
  now = lastSecond * 1000;
  Player p = Login("night");
  Reply day = Call("GET", "/v1/day");
  ASSERT_EQ(day.status, 200);
  EXPECT_EQ(day.body["dayEndsAt"], lastSecond + 1);
  int64_t today = day.body["day"];
  // The day is the count of local days since 1970: (1710086399 + 8 * 3600) / 86400 rounds down to
  // 19792. One second later the division gives exactly 19793.
  EXPECT_EQ(today, 19792);  // 2024-03-10

  Reply posted = Send("POST", "/v1/leaderboards/DailyScore/users/me/scores",
                      json{{"value", 4.0}, {"requestId", "late-post"}}, p.session);
  EXPECT_EQ(posted.body["day"], today);
  EXPECT_EQ(posted.body["dayEndsAt"], lastSecond + 1);

  now = (lastSecond + 1) * 1000;  // midnight: a new, empty board
  Reply fresh = Call("GET", "/v1/leaderboards/DailyScore", "", p.session);
  EXPECT_EQ(fresh.body["day"], today + 1);
  EXPECT_TRUE(fresh.body["rows"].empty());
  // The old board is not erased at midnight. It can still be read by its day number, and it holds
  // the post made in the last second.
  Reply yesterday =
      Call("GET", "/v1/leaderboards/DailyScore?day=" + std::to_string(today), "", p.session);
  ASSERT_EQ(yesterday.body["rows"].size(), 1u);
  EXPECT_EQ(yesterday.body["rows"][0]["value"], 4.0);
}

// Two threads post for one player at the same time. If the board read the old value and wrote the
// new one in separate steps, a lower value could overwrite a higher one that landed in between.
TEST_P(ApiTest, TwoClientsPostingForOnePlayerKeepTheBetterValue) {
  Player p = Login("twins");
  std::string scores = "/v1/leaderboards/DailyScore/users/me/scores";
  // Both threads draw on one player's bucket, 200 posts in all, so the burst has to be larger than
  // that or some would be refused with 429.
  StartServer([](sbs::ServerSettings& s) { s.scoreBurst = 1000; });
  p = Login("twins");
  auto poster = [&](int side) {
    // Each thread has a client of its own, so the two really post side by side instead of taking
    // turns on one connection.
    httplib::Client c("127.0.0.1", server->Port());
    httplib::Headers h{{"X-Client-Id", appId},
                       {"X-Client-Token", appToken},
                       {"Authorization", "Bearer " + p.session}};
    for (int i = 0; i < 100; ++i) {
      // Side 0 sends 0, 1, ... 99 and side 1 sends 99.5, 98.5, ... 0.5. The best value is thus
      // side 1's first post, and 199 posts of lower values compete with it.
      double v = side == 0 ? i : 99 - i;  // one climbs, one falls: 99 arrives early and late
      json body{{"value", v + side * 0.5},
                {"requestId", "twin-" + std::to_string(side) + "-" + std::to_string(i)}};
      auto r = c.Post(scores.c_str(), h, body.dump(), "application/json");
      EXPECT_TRUE(r && r->status == 200);
    }
  };
  std::thread a(poster, 0), b(poster, 1);
  // Both threads must be done before the board is read, and they use `p` and `poster` by
  // reference, so they may not outlive this scope.
  a.join();
  b.join();
  Reply top = Call("GET", "/v1/leaderboards/DailyScore", "", p.session);
  ASSERT_EQ(top.body["rows"].size(), 1u);
  // 99.5 has an exact binary form, so comparing for equality is sound here.
  EXPECT_EQ(top.body["rows"][0]["value"], 99.5);
}

// Every row must be answered 400 with an error field. Afterwards the object, the board and the
// user's keys are read back to show that no row was applied, not even in part.
TEST_P(ApiTest, BadInputIsRefusedWithoutSideEffects) {
  Player p = Login("careless");
  Reply made =
      Send("POST", "/v1/objects/PlayerData", json{{"keys", {{"Level", Int(3)}}}}, p.session);
  std::string obj = "/v1/objects/PlayerData/" + made.body["id"].get<std::string>();
  std::string scores = "/v1/leaderboards/DailyScore/users/me/scores";

  // The bodies are raw text and not built with json, because a json object holds each key once and
  // so could not express the doubled keys or the broken syntax.
  struct Case {
    const char* what;
    std::string method, path, body;
  };
  std::vector<Case> cases = {
      {"not JSON", "PATCH", obj, "{\"keys\": "},
      {"not an object", "PATCH", obj, "[1, 2]"},
      {"no keys", "PATCH", obj, "{}"},
      {"int32 as text", "PATCH", obj, R"({"keys": {"Level": {"type": "int32", "value": "4"}}})"},
      {"int32 too large", "PATCH", obj,
       R"({"keys": {"Level": {"type": "int32", "value": 2147483648}}})"},
      {"int32 with a fraction", "PATCH", obj,
       R"({"keys": {"Level": {"type": "int32", "value": 4.5}}})"},
      {"one good, one bad key", "PATCH", obj,
       R"({"keys": {"Level": {"type": "int32", "value": 4}, "RegisterTime": {"type": "date", "value": "2024-02-30 00:00:00"}}})"},
      {"list with a text", "PATCH", obj,
       R"({"keys": {"TalentLevel": {"type": "int32list", "value": [1, "2"]}}})"},
      {"unknown type", "PATCH", obj, R"({"keys": {"Level": {"type": "float", "value": 1}}})"},
      {"bad key name", "PATCH", obj, R"({"keys": {"a b": {"type": "int32", "value": 1}}})"},
      {"version as text", "PATCH", obj,
       R"({"keys": {"Level": {"type": "int32", "value": 4}}, "version": "1"})"},
      {"create with bad keys", "POST", "/v1/objects/PlayerData",
       R"({"keys": {"Level": {"type": "int32"}}})"},
      {"create with a bad id", "POST", "/v1/objects/PlayerData", R"({"id": "../x"})"},
      {"score as text", "POST", scores, R"({"value": "5", "requestId": "bad-score-1"})"},
      {"score without request id", "POST", scores, R"({"value": 5})"},
      {"force as number", "POST", scores,
       R"({"value": 5, "requestId": "bad-score-2", "force": 1})"},
      {"user keys not JSON", "PATCH", "/v1/users/me", "username=x"},
      {"login without token", "POST", "/v1/sessions", R"({"unionId": "x", "displayName": "y"})"},
      {"limit out of range", "GET", "/v1/leaderboards/DailyScore?limit=1000", ""},
      {"skip not a number", "GET", "/v1/leaderboards/DailyScore?skip=abc", ""},
      {"negative score", "POST", scores, R"({"value": -1, "requestId": "bad-score-3"})"},
      {"score over the maximum", "POST", scores, R"({"value": 1e13, "requestId": "bad-score-4"})"},
      // Which of two same-named keys counts is up to the parser: refused on every route.
      {"score given twice", "POST", scores,
       R"({"value": 1, "value": 2, "requestId": "bad-score-5"})"},
      {"keys given twice", "PATCH", obj,
       R"({"keys": {"Level": {"type": "int32", "value": 4}}, "keys": {}})"},
      {"a key given twice", "PATCH", obj,
       R"({"keys": {"Level": {"type": "int32", "value": 4}, "Level": {"type": "int32", "value": 5}}})"},
      {"a type given twice", "POST", "/v1/objects/PlayerData",
       R"({"keys": {"Level": {"type": "string", "type": "int32", "value": 4}}})"},
      {"user key given twice", "PATCH", "/v1/users/me",
       R"({"keys": {"username": {"type": "string", "value": "a"}, "username": {"type": "string", "value": "b"}}})"},
      {"login field given twice", "POST", "/v1/sessions",
       R"({"unionId": "dup", "unionId": "dup2", "displayName": "y", "accountToken": "t"})"},
      // No storage keeps a NUL whole (PostgreSQL refuses it in JSON, cuts texts at it).
      {"NUL in a key's text", "PATCH", obj,
       R"({"keys": {"Name": {"type": "string", "value": "a\u0000b"}}})"},
      {"NUL in a created object", "POST", "/v1/objects/PlayerData",
       R"({"keys": {"Name": {"type": "string", "value": "\u0000"}}})"},
      {"NUL in a user key", "PATCH", "/v1/users/me",
       R"({"keys": {"username": {"type": "string", "value": "名\u0000字"}}})"},
      {"NUL in a display name", "POST", "/v1/sessions",
       R"({"unionId": "nul-name", "displayName": "甲\u0000乙", "accountToken": "t"})"},
      {"NUL in a union id", "POST", "/v1/sessions",
       R"({"unionId": "nul\u0000id", "displayName": "甲", "accountToken": "t"})"},
  };
  for (auto& c : cases) {
    Reply r = Call(c.method, c.path, c.body, p.session);
    EXPECT_EQ(r.status, 400) << c.what << ": " << r.body.dump();
    EXPECT_TRUE(r.body.contains("error")) << c.what;
  }
  Reply got = Call("GET", obj, "", p.session);
  // Still the create's version with Level 3: a save that stored the good key before it met the bad
  // one would show up here as version 2.
  EXPECT_EQ(got.body["version"], 1);
  EXPECT_EQ(got.body["keys"], (json{{"Level", Int(3)}}));
  EXPECT_TRUE(Call("GET", "/v1/leaderboards/DailyScore", "", p.session).body["rows"].empty());
  EXPECT_EQ(Call("GET", "/v1/users/me", "", p.session).body["keys"], json::object());
}

// Bob asks for both of alice's keys by name. What he gets is decided by the app's list of public
// keys, and a key outside it is left out of the row without an error.
TEST_P(ApiTest, TheBoardShowsOnlyTheAppsPublicUserKeys) {
  Player alice = Login("public-a"), bob = Login("public-b");
  json keys{{"username", Str("甲")}, {"DataObjectId", Str(std::string(32, 'a'))}};
  ASSERT_EQ(Send("PATCH", "/v1/users/me", json{{"keys", keys}}, alice.session).status, 200);
  ASSERT_EQ(Send("POST", "/v1/leaderboards/DailyScore/users/me/scores",
                 json{{"value", 2.0}, {"requestId", "public-1"}}, alice.session)
                .status,
            200);
  std::string top = "/v1/leaderboards/DailyScore?keys=username,DataObjectId";
  Reply r = Call("GET", top, "", bob.session);
  ASSERT_EQ(r.status, 200);
  ASSERT_EQ(r.body["rows"].size(), 1u);
  EXPECT_EQ(r.body["rows"][0]["userKeys"], (json{{"username", Str("甲")}}));
  // Another key only once the app declares it public; then not username unless listed too.
  StartServer([&](sbs::ServerSettings& s) { s.apps[0].publicKeys = {"DataObjectId"}; });
  // Alice's score and keys and bob's session are used again after the restart, so this relies on
  // StartServer keeping what was stored.
  r = Call("GET", top, "", bob.session);
  ASSERT_EQ(r.body["rows"].size(), 1u);
  // The configured list replaces the default of username instead of adding to it, so username is
  // gone although it was asked for.
  EXPECT_EQ(r.body["rows"][0]["userKeys"], (json{{"DataObjectId", keys["DataObjectId"]}}));
}

// Small limits make each quota reachable in a few requests. Two error names tell them apart:
// rate_limited clears as time passes, while quota_exceeded is about how much is stored.
TEST_P(ApiTest, QuotasPerPlayerAndPerAddress) {
  StartServer([](sbs::ServerSettings& s) {
    s.objectsPerPlayer = 2;
    s.keysPerObject = 3;
    s.objectBytes = 1024;
    s.loginsPerMinute = 4;
    s.newUsersPerMinute = 2;
  });
  // Returns the raw reply, since the refused logins are checked by status and error.
  auto login = [&](const std::string& unionId) {
    json body{{"unionId", unionId}, {"displayName", "玩家"}, {"accountToken", "acct-" + unionId}};
    return Call("POST", "/v1/sessions", body.dump());
  };
  Reply a = login("quota-a");
  ASSERT_EQ(a.status, 200);
  ASSERT_EQ(login("quota-b").status, 200);
  Reply third = login("quota-c");  // a third new user from this address within the minute
  EXPECT_EQ(third.status, 429);
  EXPECT_EQ(third.body["error"], "rate_limited");
  // This is the fourth login attempt of the minute: quota-a, quota-b, the refused quota-c, and now
  // quota-a again. The refused one counts too, otherwise the next attempt would be the fourth and
  // pass.
  EXPECT_EQ(login("quota-a").status, 200);  // a known player still logs in
  EXPECT_EQ(login("quota-a").status, 429);  // the fifth login within the minute
  // A full minute gives back both allowances, so quota-c can now be created.
  now += 60 * 1000;
  Reply c = login("quota-c");
  ASSERT_EQ(c.status, 200);
  std::string session = a.body["session"];

  // Objects: two per player; a retried create is still answered.
  json first{{"id", std::string(32, '1')}, {"keys", {{"Level", Int(1)}}}};
  ASSERT_EQ(Send("POST", "/v1/objects/PlayerData", first, session).status, 201);
  // An object of another class counts toward the same limit of two, so the next create is refused
  // whichever class it names.
  ASSERT_EQ(Send("POST", "/v1/objects/Other", json::object(), session).status, 201);
  Reply many = Send("POST", "/v1/objects/PlayerData", json::object(), session);
  EXPECT_EQ(many.status, 429);
  EXPECT_EQ(many.body["error"], "quota_exceeded");
  // The player is already at the limit, but this id exists and is theirs, so the request is a
  // retry and is not counted as a third object.
  EXPECT_EQ(Send("POST", "/v1/objects/PlayerData", first, session).status, 200);
  EXPECT_EQ(Send("POST", "/v1/objects/PlayerData", json::object(), c.body["session"]).status, 201);

  // Keys and bytes per object, counted with the stored keys the save keeps.
  std::string obj = "/v1/objects/PlayerData/" + std::string(32, '1');
  // Level from the create plus A and B makes three keys, exactly the limit, and brings the object
  // to version 2.
  EXPECT_EQ(Send("PATCH", obj, json{{"keys", {{"A", Int(1)}, {"B", Int(2)}}}}, session).status,
            200);
  // The version given is the current one, so the refusal can only come from the quota: C would be
  // the fourth key, though the request itself holds just one.
  Reply keys = Send("PATCH", obj, json{{"keys", {{"C", Int(3)}}}, {"version", 2}}, session);
  EXPECT_EQ(keys.status, 429);
  EXPECT_EQ(keys.body["error"], "quota_exceeded");
  // A is already stored, so the key count stays at three. It is the 1100 characters of text that
  // exceed the 1024 bytes.
  EXPECT_EQ(
      Send("PATCH", obj, json{{"keys", {{"A", Str(std::string(1100, 'x'))}}}}, session).status,
      429);
  // Version 2 is still current because the two refused saves left the object alone. This save
  // makes it 3, which turns the 2 in the next request stale.
  EXPECT_EQ(Send("PATCH", obj, json{{"keys", {{"A", Int(7)}}}, {"version", 2}}, session).status,
            200);  // a save within the limits still goes through
  Reply stale = Send("PATCH", obj, json{{"keys", {{"A", Int(8)}}}, {"version", 2}}, session);
  EXPECT_EQ(stale.status, 409);  // and a stale one is still a conflict
  Reply got = Call("GET", obj, "", session);
  EXPECT_EQ(got.body["version"], 3);
  EXPECT_EQ(got.body["keys"], (json{{"Level", Int(1)}, {"A", Int(7)}, {"B", Int(2)}}));
  json four{{"keys", {{"A", Int(1)}, {"B", Int(1)}, {"C", Int(1)}, {"D", Int(1)}}}};
  // A create is held to the key limit as well. This player has one object of the two allowed, so
  // the number of objects is not what refuses it.
  EXPECT_EQ(Send("POST", "/v1/objects/Big", four, c.body["session"]).status, 429);
}

// Three sessions of one account are followed: the first is replaced by a refresh, the refreshed
// one is logged out, and the one from the second login runs until it expires.
TEST_P(ApiTest, SessionsAreProvedByTheAccountExpireAndRefresh) {
  Player p = Login("owner", "甲", "account-secret");
  // Another device with a made-up account token cannot take the account over.
  json thief{{"unionId", "owner"}, {"displayName", "甲"}, {"accountToken", "guess"}};
  EXPECT_EQ(Call("POST", "/v1/sessions", thief.dump()).status, 403);
  Player again = Login("owner", "甲", "account-secret");
  // The right account token leads to the same user. The second login also leaves the first session
  // valid, as the refresh below still uses it.
  EXPECT_EQ(again.id, p.id);

  Reply refreshed = Call("POST", "/v1/sessions/refresh", "", p.session);
  ASSERT_EQ(refreshed.status, 200);
  std::string fresh = refreshed.body["session"];
  // The refresh ends the old session at once, so one that leaked earlier is of no use after it.
  EXPECT_EQ(Call("GET", "/v1/users/me", "", p.session).status, 401);
  EXPECT_EQ(Call("GET", "/v1/users/me", "", fresh).status, 200);

  // Score posts, which check the session in the post itself, follow the same sessions.
  auto post = [&](const Player& who, const std::string& session, const std::string& rid) {
    return Send("POST", "/v1/leaderboards/DailyScore/users/" + who.id + "/scores",
                json{{"value", 4.0}, {"requestId", rid}}, session)
        .status;
  };
  EXPECT_EQ(post(p, p.session, "after-refresh"), 401);
  EXPECT_EQ(post(p, fresh, "fresh-session"), 200);

  EXPECT_EQ(Call("DELETE", "/v1/sessions/current", "", fresh).status, 200);
  EXPECT_EQ(Call("GET", "/v1/users/me", "", fresh).status, 401);
  EXPECT_EQ(post(p, fresh, "after-log-out"), 401);

  // One second past the configured lifetime, in milliseconds. `again` was neither refreshed nor
  // logged out, so expiry is the only reason for the 401.
  now += (server->Settings().sessionSeconds + 1) * 1000;
  EXPECT_EQ(Call("GET", "/v1/users/me", "", again.session).status, 401);
  EXPECT_EQ(post(p, again.session, "after-expiry"), 401);

  // The log has the requests but none of the secrets.
  server->Stop();
  std::string text = logs.str();
  // Finding a logged route first shows that the log has content. Against an empty log the search
  // for secrets would pass and prove nothing.
  EXPECT_NE(text.find("sessions.login"), std::string::npos);
  for (const std::string& secret : {appToken, p.session, fresh, std::string("account-secret")})
    EXPECT_EQ(text.find(secret), std::string::npos);
}

TEST_P(ApiTest, AScorePostAsksTheStoreForASessionTheBoardHasNoCopyOf) {
  if (GetParam() != "cluster") GTEST_SKIP() << "only the cluster's board keeps session copies";
  Player p = Login("no-copy"), q = Login("no-copy-either");
  {  // the copies lost (a Redis restart, say); the sessions still stand in PostgreSQL
    // The variable has the form host:port and must be set for a cluster run. The text before the
    // colon is the host, the rest the port.
    std::string r = std::getenv("SB_TEST_REDIS");
    sbs::RedisBoard redis(r.substr(0, r.find(':')), std::atoi(r.substr(r.find(':') + 1).c_str()),
                          1);
    // The copies are filed under the SHA-256 of the session token, so the hash, not the token, has
    // to be given to drop one.
    redis.DropSession(sbs::Secrets::Sha256Hex(p.session));
    redis.DropSession(sbs::Secrets::Sha256Hex(q.session));
  }
  std::string scores = "/v1/leaderboards/DailyScore/users/" + p.id + "/scores";
  Reply posted = Send("POST", scores, json{{"value", 6.5}, {"requestId", "no-copy-1"}}, p.session);
  EXPECT_EQ(posted.status, 200) << posted.body.dump();
  EXPECT_EQ(posted.body["value"], 6.5);
  // 403 and not 401: the session was found in the store and belongs to q, who may not post for p.
  // The fallback thus checks whose session it is, not just that it exists.
  EXPECT_EQ(
      Send("POST", scores, json{{"value", 9.5}, {"requestId", "no-copy-2"}}, q.session).status,
      403);
  Reply top = Call("GET", "/v1/leaderboards/DailyScore", "", q.session);
  ASSERT_EQ(top.body["rows"].size(), 1u);
  EXPECT_EQ(top.body["rows"][0]["value"], 6.5);
}

TEST_P(ApiTest, ScorePostsGoOnWhenRedisDropsItsConnectionsOrForgetsItsScripts) {
  if (GetParam() != "cluster") GTEST_SKIP() << "only the cluster keeps its board on Redis";
  Player p = Login("redis-drop");
  std::string scores = "/v1/leaderboards/DailyScore/users/" + p.id + "/scores";
  auto post = [&](double v, const std::string& rid) {
    return Send("POST", scores, json{{"value", v}, {"requestId", rid}}, p.session);
  };
  ASSERT_EQ(post(1.0, "redis-drop-1").status, 200);
  std::string r = std::getenv("SB_TEST_REDIS");
  // A connection of the test's own. SKIPME yes spares it when the others are killed, so it can
  // still send the script flush later.
  redisContext* admin =
      redisConnect(r.substr(0, r.find(':')).c_str(), std::atoi(r.substr(r.find(':') + 1).c_str()));
  ASSERT_TRUE(admin && !admin->err);
  // The ASSERT leaves only this lambda, not the test, which goes on with its next line.
  auto command = [&](const char* text) {
    auto* reply = static_cast<redisReply*>(redisCommand(admin, text));
    ASSERT_TRUE(reply) << text;
    freeReplyObject(reply);
  };
  // Every connection of the server is closed (as by a restart), then its scripts are gone.
  command("CLIENT KILL TYPE normal SKIPME yes");
  // The server's connections are dead at this point. The post must still succeed within this one
  // request, without the client having to retry.
  EXPECT_EQ(post(2.0, "redis-drop-2").status, 200);
  EXPECT_EQ(post(3.0, "redis-drop-3").status, 200);
  // The flush empties Redis's script cache, after which EVALSHA with a known digest fails with
  // NOSCRIPT until the script's text is sent again.
  command("SCRIPT FLUSH");
  Reply after = post(4.0, "redis-drop-4");
  EXPECT_EQ(after.status, 200);
  // Each post is higher than the last, so 4.0 in the answer shows that this very post reached the
  // board, not that an older value was returned.
  EXPECT_EQ(after.body["value"], 4.0);
  EXPECT_EQ(post(4.0, "redis-drop-4").body["value"], 4.0);  // the retry is answered as before
  redisFree(admin);
  Reply top = Call("GET", "/v1/leaderboards/DailyScore", "", p.session);
  ASSERT_EQ(top.body["rows"].size(), 1u);
  EXPECT_EQ(top.body["rows"][0]["value"], 4.0);
}

// A server upgraded in place reads what the servers before it left in Redis: a board whose
// user hash holds only the member (its value is then the set's score), players' token buckets
// kept as a hash or as text, and a request's answer kept under a key of its own.
TEST_P(ApiTest, ScorePostsReadTheBoardAndBucketsAnEarlierServerStored) {
  if (GetParam() != "cluster") GTEST_SKIP() << "only the cluster keeps its board on Redis";
  std::string r = std::getenv("SB_TEST_REDIS");
  redisContext* admin =
      redisConnect(r.substr(0, r.find(':')).c_str(), std::atoi(r.substr(r.find(':') + 1).c_str()));
  ASSERT_TRUE(admin && !admin->err);
  // Sends the words with their lengths, so a value containing a space, such as "0 99999999999999",
  // stays one argument. An array reply comes back as its elements and a string as a single entry;
  // other replies give an empty list.
  auto command = [&](std::vector<std::string> words) {
    std::vector<const char*> argv;
    std::vector<size_t> lens;
    for (auto& w : words) {
      argv.push_back(w.data());
      lens.push_back(w.size());
    }
    auto* reply = static_cast<redisReply*>(
        redisCommandArgv(admin, static_cast<int>(argv.size()), argv.data(), lens.data()));
    EXPECT_TRUE(reply && reply->type != REDIS_REPLY_ERROR) << words[0];
    std::vector<std::string> out;
    if (reply && reply->type == REDIS_REPLY_ARRAY)
      for (size_t i = 0; i < reply->elements; ++i)
        out.emplace_back(reply->element[i]->str, reply->element[i]->len);
    else if (reply && reply->type == REDIS_REPLY_STRING)
      out.emplace_back(reply->str, reply->len);
    // The strings were copied into `out` before this, as freeing the reply frees their memory too.
    if (reply) freeReplyObject(reply);
    return out;
  };
  // As on a cluster upgraded just now: the first server of this form noted its start.
  command({"SET", "sb:post-form", std::to_string(RealNowMs())});
  StartServer([](sbs::ServerSettings& s) {
    s.scoreBurst = 3;
    s.scorePostsPerSecond = 1;
  });
  Player p = Login("stored-before"), q = Login("stored-beside");
  std::string scores = "/v1/leaderboards/DailyScore/users/me/scores";
  auto post = [&](const Player& who, double v, const std::string& rid) {
    return Send("POST", scores, json{{"value", v}, {"requestId", rid}}, who.session);
  };
  // Buckets as earlier servers kept them, full only long after the test's clock: p's a hash
  // with 3 tokens, q's the text "<tokens> <ms>" with none; and an answer p had been given.
  std::string far = "99999999999999";
  // Because the bucket's time lies far ahead of the test's clock, nothing refills and the stored
  // count is exactly what p can spend. before-1, before-3 and before-4 take the three tokens.
  // before-0 takes none, as it is answered from the stored reply.
  command({"HSET", "sb:rate:" + appId + ":" + p.id, "tokens", "3", "ms", far});
  command({"SET", "sb:rate:" + appId + ":" + q.id, "0 " + far});
  command({"SET", "sb:req:" + appId + ":" + p.id + ":before-0", "20001 4.25", "EX", "600"});

  Reply answered = post(p, 9.0, "before-0");
  EXPECT_EQ(answered.status, 200);
  EXPECT_EQ(answered.body["day"], 20001);
  // The post asked for 9.0 on the current day. Getting day 20001 and 4.25 shows that the answer
  // was read from the earlier key's text "20001 4.25".
  EXPECT_EQ(answered.body["value"], 4.25);
  ASSERT_EQ(post(p, 5.0, "before-1").status, 200);
  // With zero tokens in the text form the post is refused, so the server did read that form and
  // did not start a fresh, full bucket. The refused id is used again once two tokens are stored.
  EXPECT_EQ(post(q, 6.0, "beside-1").status, 429);
  command({"SET", "sb:rate:" + appId + ":" + q.id, "2 " + far});
  ASSERT_EQ(post(q, 6.0, "beside-1").status, 200);

  std::vector<std::string> boards = command({"KEYS", "sb:lb:" + appId + ":DailyScore:*"});
  ASSERT_EQ(boards.size(), 2u);  // the day's set and its user hash
  // KEYS returns names in no fixed order. The hash is named like the set with ":m" added, so the
  // shorter name is the set.
  std::string board = boards[0].size() < boards[1].size() ? boards[0] : boards[1];
  // The earlier form: p's field is its member alone, and the set holds p at 7 (not 5), so a
  // value read from anywhere but the set shows.
  std::vector<std::string> members = command({"ZRANGE", board, "0", "-1"});
  ASSERT_EQ(members.size(), 2u);
  // A member ends with a colon and the user id, which tells p's member from q's.
  std::string member = members[0].ends_with(":" + p.id) ? members[0] : members[1];
  ASSERT_TRUE(member.ends_with(":" + p.id));
  command({"HSET", board + ":m", p.id, member});
  // Values are stored negated, so Redis's ascending order puts the best first: a value of 7 has
  // the score -7.
  command({"ZADD", board, "-7", member});

  Reply own = Call("GET", "/v1/leaderboards/DailyScore/around/me?limit=1", "", p.session);
  ASSERT_EQ(own.body["rows"].size(), 1u);
  EXPECT_EQ(own.body["rows"][0]["rank"], 0);
  EXPECT_EQ(own.body["rows"][0]["value"], 7.0);
  // 6.5 beats the 5 that p posted but not the 7 in the set, so a server comparing with the wrong
  // one would answer 6.5. The post takes a token although it changes nothing.
  Reply kept = post(p, 6.5, "before-3");  // not better than the 7 the set holds
  EXPECT_EQ(kept.status, 200);
  EXPECT_EQ(kept.body["value"], 7.0);
  EXPECT_EQ(post(p, 8.0, "before-4").body["value"], 8.0);
  EXPECT_EQ(post(p, 9.0, "before-5").status, 429);  // the hash's three tokens were taken
  // The second of q's two tokens; the 6.0 above took the first.
  EXPECT_EQ(post(q, 7.5, "beside-2").body["value"], 7.5);
  EXPECT_EQ(post(q, 7.7, "beside-3").status, 429);  // and the text's two
  redisFree(admin);

  Reply top = Call("GET", "/v1/leaderboards/DailyScore", "", p.session);
  ASSERT_EQ(top.body["rows"].size(), 2u);  // p's earlier member is gone, not left beside
  EXPECT_EQ(top.body["rows"][0]["userId"], p.id);
  EXPECT_EQ(top.body["rows"][0]["value"], 8.0);
  EXPECT_EQ(top.body["rows"][1]["value"], 7.5);
  own = Call("GET", "/v1/leaderboards/DailyScore/around/me?limit=1", "", q.session);
  ASSERT_EQ(own.body["rows"].size(), 1u);
  // 7.5 stands below p's 8.0. Were p's old member still in the set, q would not be directly behind
  // p's single row.
  EXPECT_EQ(own.body["rows"][0]["rank"], 1);
}

// A request's answer is kept two days from its post and the player's bucket carries on,
// however the days fall against the way the board stores them.
TEST_P(ApiTest, AnswersLastTwoDaysAndTheBucketCarriesOverAcrossPeriods) {
  // At 1e-6 tokens per second the two days the clock covers add about 0.17 of a token, so the
  // three tokens of the burst are all there is.
  StartServer([](sbs::ServerSettings& s) {
    s.scoreBurst = 3;
    s.scorePostsPerSecond = 1e-6;  // no refill within the test
  });
  const int64_t twoDays = 2 * 86400 * 1000LL;
  // Integer division drops the part of the period already gone, so adding 1 gives the next
  // boundary. On day 5, for example, 5 / 2 + 1 is 3 periods, which ends at day 6.
  const int64_t turn = (RealNowMs() / twoDays + 1) * twoDays;  // where a period of two days ends
  now = turn - 1000;
  Player p = Login("periods");
  auto post = [&](double v, const std::string& rid) {
    return Send("POST", "/v1/leaderboards/DailyScore/users/me/scores",
                json{{"value", v}, {"requestId", rid}}, p.session);
  };
  Reply early = post(3.0, "early-post");
  ASSERT_EQ(early.status, 200);
  now = turn + 1000;
  // The first post was made one second before the boundary and is retried one second after it. The
  // body must match in full, with the day of the first post, and no token is spent.
  EXPECT_EQ(post(1.0, "early-post").body, early.body);
  Reply late = post(4.0, "late-post");  // the second token
  ASSERT_EQ(late.status, 200);
  // The third and last token. early-post took one before the boundary, so if the bucket had
  // started afresh there, fourth-post would pass as well.
  EXPECT_EQ(post(5.0, "third-post").status, 200);
  EXPECT_EQ(post(6.0, "fourth-post").status, 429);
  now = turn - 1000 + twoDays - 1;
  // One millisecond short of two days after early-post. The bucket is empty by now, so a server
  // that had forgotten the answer would reply 429.
  EXPECT_EQ(post(9.0, "early-post").body, early.body);
  now = turn + 1000 + twoDays - 1;
  EXPECT_EQ(post(9.0, "late-post").body, late.body);
  // Then the answer is over: a new post, refused as no token is left. (SQLite's store drops
  // answers once a minute.)
  now = turn + 1000 + twoDays + (GetParam() == "cluster" ? 1 : 61 * 1000);
  EXPECT_EQ(post(9.0, "late-post").status, 429);
}

// A score post needs only Redis: it is answered while the one worker waits on PostgreSQL.
TEST_P(ApiTest, ScorePostsAreAnsweredWhileEveryWorkerWaitsOnTheStore) {
  if (GetParam() != "cluster") GTEST_SKIP() << "the one worker is held up by a PostgreSQL lock";
  // With a single worker, one request stuck on the database is enough to hold up everything that
  // needs a worker. The login comes before the lock, while the sessions table is still free.
  StartServer([](sbs::ServerSettings& s) { s.workers = 1; });
  Player p = Login("worker-busy");
  PGconn* admin = PQconnectdb(std::getenv("SB_TEST_POSTGRES"));
  ASSERT_EQ(PQstatus(admin), CONNECTION_OK) << PQerrorMessage(admin);
  auto exec = [&](const char* sql) {
    PGresult* r = PQexec(admin, sql);
    // The value is copied into a string because PQgetvalue points into the result, which PQclear
    // frees.
    std::string value = PQntuples(r) > 0 ? PQgetvalue(r, 0, 0) : "";
    EXPECT_TRUE(PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK)
        << sql << ": " << PQerrorMessage(admin);
    PQclear(r);
    return value;
  };
  exec("BEGIN");
  // ACCESS EXCLUSIVE conflicts even with a plain SELECT, so any lookup in sessions waits until
  // this transaction ends.
  exec("LOCK TABLE sessions IN ACCESS EXCLUSIVE MODE");
  // The worker's request (the session lookup of users/me) waits for the lock.
  auto blocked = std::async(std::launch::async, [&] {
    // A separate client, since the fixture's own is needed for the score post while this request
    // hangs. The long read timeout keeps it from giving up before the lock is released.
    httplib::Client other("127.0.0.1", server->Port());
    other.set_read_timeout(60, 0);
    auto r = other.Get("/v1/users/me", {{"X-Client-Id", appId},
                                        {"X-Client-Token", appToken},
                                        {"Authorization", "Bearer " + p.session}});
    return r ? r->status : 0;
  });
  // Waits up to 500 * 10 ms, about five seconds, for a lock request that is not granted. Posting
  // before the worker is really stuck would prove nothing.
  for (int i = 0; i < 500 && exec("SELECT count(*) FROM pg_locks WHERE NOT granted") == "0"; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_NE(exec("SELECT count(*) FROM pg_locks WHERE NOT granted"), "0");
  std::string scores = "/v1/leaderboards/DailyScore/users/" + p.id + "/scores";
  Reply posted =
      Send("POST", scores, json{{"value", 3.5}, {"requestId", "worker-busy-1"}}, p.session);
  EXPECT_EQ(posted.status, 200) << posted.body.dump();
  EXPECT_EQ(posted.body["value"], 3.5);
  // A wait of zero seconds only asks for the state. Timeout means the other request is still
  // unanswered, so the score post was served while the worker was held up.
  EXPECT_EQ(blocked.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
  // Ends the transaction and releases the lock, after which the held request completes normally.
  exec("COMMIT");
  EXPECT_EQ(blocked.get(), 200);
  PQfinish(admin);
}

TEST_P(ApiTest, HealthAndMetrics) {
  // One login, so the counter for that route can be checked for exactly 1.
  Login("m");
  Reply h = Call("GET", "/healthz");
  EXPECT_EQ(h.status, 200);
  EXPECT_EQ(h.body["ok"], true);
  // Uses the client directly because the metrics are plain text, not JSON.
  auto m = client->Get("/metrics");
  ASSERT_TRUE(m);
  EXPECT_NE(m->body.find("sb_http_requests_total{route=\"sessions.login\",status=\"200\"} 1"),
            std::string::npos);
  EXPECT_NE(m->body.find("sb_http_request_duration_seconds_bucket"), std::string::npos);
}

// Runs every ApiTest once per storage. GetParam() returns the string given here, which the tests
// limited to "cluster" compare with.
INSTANTIATE_TEST_SUITE_P(Storage, ApiTest, ::testing::Values("sqlite", "cluster"), ModeName);

TEST(ServerSettingsTest, RefusesWhatItDoesNotUnderstand) {
  std::string hash(64, 'a');
  struct Case {
    std::string text;
    bool ok;
  };
  // The rows pair settings that load with close variants that don't, such as a backlog of 1024 and
  // one of 128. They show which side of a limit a value falls on, not the limit itself. TLS needs
  // its certificate and key together, so either one alone is refused, and an empty section is
  // accepted only if its name is known.
  std::vector<Case> cases = {
      {"[server]\nport = 8080\n[day]\nutc_offset_minutes = -300\n", true},
      {"[server]\nport = \"8080\"\n", false},
      {"[server]\nport = 70000\n", false},
      {"[storage]\nmode = \"mongo\"\n", false},
      {"[day]\nutc_offset_minutes = 1000\n", false},
      {"[[apps]]\nclient_id = \"a\"\ntoken_sha256 = \"short\"\n", false},
      {"this is = not toml [", false},
      {"[tls]\ncert_file = \"s.pem\"\nkey_file = \"s.key\"\n", true},
      {"[tls]\ncert_file = \"s.pem\"\n", false},
      {"[tls]\nkey_file = \"s.key\"\n", false},
      {"[tls]\ncert_file = 1\nkey_file = \"s.key\"\n", false},
      {"[server]\nthreads = 0\nworkers = 8\nbacklog = 1024\nheader_timeout_seconds = 2.5\n"
       "idle_timeout_seconds = 60\nbody_min_bytes_per_second = 512\nmax_header_count = 50\n"
       "max_header_bytes = 16384\nmax_connections_per_address = 32\nstop_seconds = 3\n",
       true},
      {"[server]\nbacklog = 128\n", false},
      {"[server]\nworkers = 0\n", false},
      {"[server]\nheader_timeout_seconds = 0\n", false},
      {"[server]\nheader_timeout_seconds = \"5\"\n", false},
      {"[server]\nstop_seconds = 10\n", false},
      {"[server]\nmax_header_bytes = 100\n", false},
      {"[server]\nmax_connections_per_address = 0\n", false},
      // A misspelt key or section is an error, not a default kept.
      {"[storge]\nmode = \"cluster\"\n", false},
      {"[storage]\nmdoe = \"cluster\"\n", false},
      {"[limits]\n", true},
      {"[nothing]\n", false},
      {"port = 8080\n", false},
      {"[[apps]]\nclient_id = \"a\"\ntoken_sha256 = \"" + hash + "\"\ntoken = \"x\"\n", false},
      {"[limits]\nmax_score = 1000000\nobjects_per_player = 10\nobject_bytes = 65536\n"
       "keys_per_object = 100\nlogins_per_minute = 30\nnew_users_per_minute = 5.5\n",
       true},
      {"[limits]\nmax_score = -1\n", false},
      {"[storage]\nsqlite_readers = 8\n", true},
      {"[storage]\nsqlite_readers = 0\n", false},
      {"[limits]\nobjects_per_player = 0\n", false},
      {"[limits]\nlogins_per_minute = 0\n", false},
      {"[[apps]]\nclient_id = \"a\"\ntoken_sha256 = \"" + hash +
           "\"\npublic_keys = [\"username\", \"Level\"]\n",
       true},
      {"[[apps]]\nclient_id = \"a\"\ntoken_sha256 = \"" + hash + "\"\npublic_keys = [1]\n", false},
  };
  for (auto& c : cases) {
    // New settings and a new error list for each row, so that nothing one text loaded can affect
    // the next.
    sbs::ServerSettings s;
    std::vector<std::string> errors;
    EXPECT_EQ(sbs::ServerSettings::LoadText(c.text, "t.toml", s, errors), c.ok) << c.text;
    // The return value and the list must agree: a refusal gives at least one error, and a
    // successful load gives none.
    EXPECT_EQ(errors.empty(), c.ok) << c.text;
  }
  sbs::ServerSettings s;
  std::vector<std::string> errors;
  ASSERT_TRUE(sbs::ServerSettings::LoadText(
      "[[apps]]\nclient_id = \"a\"\ntoken_sha256 = \"" + hash + "\"\n", "t", s, errors));
  ASSERT_EQ(s.apps.size(), 1u);
  EXPECT_EQ(s.apps[0].tokenSha256, hash);
  // An app that lists no public keys gets username alone, which is the default the board test
  // relies on.
  EXPECT_EQ(s.apps[0].publicKeys, std::vector<std::string>{"username"});
  // The error names the key.
  sbs::ServerSettings typo;
  // The list is used a second time and has to be emptied for the count to be exact. The result
  // goes into `typo`, so `s` keeps its loaded values for the thread checks below.
  errors.clear();
  sbs::ServerSettings::LoadText("[storge]\nmode = \"cluster\"\n", "t.toml", typo, errors);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("\"storge.mode\""), std::string::npos) << errors[0];
  // Threads 0: one I/O thread per core, capped.
  EXPECT_GE(s.IoThreads(), 1);
  // The number of cores differs between machines, so only the range can be checked.
  EXPECT_LE(s.IoThreads(), 16);
}

}  // namespace
}  // namespace sbtest
