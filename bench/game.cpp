// The whole game, headless, played by the bot from the login scene; and the cost of one hit.
//
//   BM_WholeGame/lowest       one full run at difficulty 0,0,0 (menus, sign-in, talents, play,
//                             stage screens, revives with their ads, end screen)
//   BM_WholeGame/highest_super one full run at 3,3,16384 with super mode; the profile first
//                             earns a 13-digit best score at the lowest difficulty (not timed)
//     counters: game_s = game seconds played, x_realtime = game seconds per wall second,
//               bot_share = the bot's part of the wall time (Bot::Drive against the whole
//               session; each frame's two halves timed apart)
//   BM_MemoryOverRuns         100 short runs in one session; resident memory after the 1st and
//                             the 100th run (kB, from /proc/self/statm)
//   BM_Hit_*                  one projectile hit on a block of a real field, at 70-digit
//                             durability and 60-digit damage: the whole hit (score, bar, block
//                             label, field labels and progress) and each of its big-number
//                             operations with the operands the hit gives them (the two ratios
//                             are read as numbers: BarRatio and GoalRatio, in place of the
//                             products and quotients they stand for).
//   BM_Hit_Super              the same hit on a super block (triple factor, no shield)

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "RunBenchScene.h"
#include "autoplay/HeadlessSession.h"
#include "content/Content.h"
#include "data/DataManager.h"
#include "run/BlockControl.h"
#include "run/GameControl.h"
#include "run/ObstacleControl.h"
#include "run/SuperBlockControl.h"

namespace {

autoplay::SessionConfig Config(const std::string& difficulty, bool superMode, uint64_t seed) {
  autoplay::SessionConfig c;
  c.assetsDir = SB_ASSETS_DIR;
  c.seed = seed;
  c.bot.runs = 1;
  c.bot.ParseDifficulty(difficulty);
  c.bot.superMode = superMode;
  return c;
}

std::string TempFolder() {
  std::string p = (std::filesystem::temp_directory_path() / "soulblast-bench-XXXXXX").string();
  return mkdtemp(p.data()) ? p : std::string();
}

// HeadlessSession::Play, with the bot's half of each frame timed apart from the runtime's.
double PlayTimed(autoplay::HeadlessSession& s) {
  using Clock = std::chrono::steady_clock;
  Clock::duration bot{};
  while (!s.Player().Done()) {
    const auto t0 = Clock::now();
    s.Player().Drive(s.Rt());
    bot += Clock::now() - t0;
    s.Idle();
  }
  s.SaveAtExit();
  return std::chrono::duration<double>(bot).count();
}

void WholeGame(benchmark::State& state, const std::string& difficulty, bool superMode) {
  double game = 0, wall = 0, bot = 0;
  uint64_t seed = 1;
  int digits = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const std::string dir = TempFolder();
    if (superMode) {  // a best score of 13 digits unlocks super mode
      autoplay::SessionConfig warm = Config("0,0,0", false, 1);
      warm.dataDir = dir;
      warm.scratchData = true;
      warm.bot.runs = 3;
      autoplay::HeadlessSession w(warm);
      w.Play();
    }
    autoplay::SessionConfig c = Config(difficulty, superMode, seed++);
    c.dataDir = dir;
    c.scratchData = true;  // removed below
    state.ResumeTiming();
    const auto t0 = std::chrono::steady_clock::now();
    {
      autoplay::HeadlessSession s(c);
      bot += PlayTimed(s);
      state.PauseTiming();
      if (!s.Player().Reports().empty()) {
        game += s.Player().Reports().back().time;
        digits = s.Player().Reports().back().ScoreDigits();
        if (superMode && !s.Player().Reports().back().superMode)
          state.SkipWithError("super mode was not offered");
      }
      state.ResumeTiming();
    }
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.PauseTiming();
    std::filesystem::remove_all(dir);
    state.ResumeTiming();
  }
  state.counters["game_s"] = game / static_cast<double>(state.iterations());
  state.counters["x_realtime"] = wall > 0 ? game / wall : 0;
  state.counters["bot_share"] = wall > 0 ? bot / wall : 0;
  state.counters["score_digits"] = digits;
}

void BM_WholeGame_Lowest(benchmark::State& state) {
  WholeGame(state, "0,0,0", false);
}
void BM_WholeGame_HighestSuper(benchmark::State& state) {
  WholeGame(state, "3,3,16384", true);
}
BENCHMARK(BM_WholeGame_Lowest)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_WholeGame_HighestSuper)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

double ResidentKb() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1024.0;
}

void BM_MemoryOverRuns(benchmark::State& state) {
  double first = 0, last = 0;
  for (auto _ : state) {
    autoplay::SessionConfig c = Config("0,0,0", false, 1);
    c.bot.runs = 100;
    c.bot.maxRunSeconds = 60;
    autoplay::HeadlessSession s(c);
    s.Play([&](const autoplay::RunReport& r) {
      if (r.run == 1) first = ResidentKb();
      if (r.run == 100) last = ResidentKb();
    });
  }
  state.counters["rss_kb_run1"] = first;
  state.counters["rss_kb_run100"] = last;
}
BENCHMARK(BM_MemoryOverRuns)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// ---------------------------------------------------------------- one hit

// A real game field under a real hub, one full row of 70-digit blocks; the piece is untagged
// so nothing ends the field.
struct HitField {
  eng::Runtime rt;
  DataManager* DM = nullptr;
  GameControl* gc = nullptr;
  BlockControl* block = nullptr;
  SuperBlockControl* super = nullptr;  // a plain super block (no shield) beside the row
  std::string damage = "7" + std::string(59, '3');  // 60 digits

  HitField() : rt(RunBenchConfig()), DM(&LoadRunBenchScene(rt)) {
    DM->GS->Goal.Value = "1" + std::string(80, '0');
    DM->GS->Score.Value = "4" + std::string(68, '1');
    DM->TE->ScoreMultipleRate = 0.85f;  // a factor with decimals, as talents give
    eng::GameObject* field = rt.Spawn(*rt.LoadTemplate("Prefabs/GameField"), rt.Find("Canvas"));
    gc = field->Get<GameControl>();
    rt.Find("Player")->SetTag("Bench");
    eng::GameObject* row = rt.Spawn(*rt.LoadTemplate("Prefabs/Obstacle/3"), field);
    row->SetWorldPosition({540, 1500, 0});
    row->Get<ObstacleControl>()->Ini("9" + std::string(69, '8'), gc);  // 70 digits
    block = row->GetAllInChildren<BlockControl>().at(4);
    eng::GameObject* single = rt.Spawn(*rt.LoadTemplate("Prefabs/SuperObstacle/0"), field);
    single->SetWorldPosition({540, 1200, 0});
    super = single->Get<SuperBlockControl>();
    super->Ini("9" + std::string(69, '8'), gc);
  }
};

void BM_Hit_Whole(benchmark::State& state) {
  HitField f;
  for (auto _ : state) f.block->ReceiveAttack(f.damage);
  state.counters["durability_digits"] = static_cast<double>(f.block->Durability.Value.size());
}
BENCHMARK(BM_Hit_Whole);

void BM_Hit_Super(benchmark::State& state) {
  HitField f;
  for (auto _ : state) f.super->ReceiveAttack(f.damage);
  state.counters["durability_digits"] = static_cast<double>(f.super->Durability.Value.size());
}
BENCHMARK(BM_Hit_Super);

// Each operation of a wound, on copies of the operands the hit uses.
enum Op {
  Compare,
  Minus,
  MulFactor,
  AddScore,
  Mul190,
  DivBar,
  Check,
  ShowScore,
  Mul1000,
  DivGoal,
  BarRatio,   // what the hit runs in place of Mul190 and DivBar
  GoalRatio,  // and of Mul1000 and DivGoal
};
void BM_Hit_Op(benchmark::State& state) {
  HitField f;
  const Op op = static_cast<Op>(state.range(0));
  const std::string dur = f.block->Durability.Value, orig = f.block->OriginalDurability.Value;
  const std::string score = f.DM->GS->Score.Value, goal = f.DM->GS->Goal.Value;
  // The bar after a first wound (at full durability the ratio sits on 190 exactly, which the
  // estimate leaves to the two steps).
  MyNumber wounded;
  wounded.Value = dur;
  wounded.Minus(f.damage);
  MyNumber n;
  for (auto _ : state) {
    switch (op) {
      case Compare:
        n.Value = dur;
        benchmark::DoNotOptimize(n.Compare(f.damage));
        break;
      case Minus:
        n.Value = dur;
        n.Minus(f.damage);
        break;
      case MulFactor:
        n.Value = f.damage;
        n.Multiple("1.850");
        break;
      case AddScore:
        n.Value = score;
        n.Add(f.damage);
        break;
      case Mul190:
        n.Value = dur;
        n.Multiple("190");
        break;
      case DivBar:
        n.Value = dur + "000";
        n.Devide(orig);
        break;
      case Check:
        n.Value = dur;
        n.Check(3);
        break;
      case ShowScore:
        n.Value = score;
        benchmark::DoNotOptimize(n.Show());
        break;
      case Mul1000:
        n.Value = score;
        n.Multiple("1000");
        break;
      case DivGoal:
        n.Value = score + "000";
        n.Devide(goal);
        break;
      case BarRatio: {
        n.Value = wounded.Value;
        uint64_t q = 0;
        benchmark::DoNotOptimize(MyNumber::ShortRatio(n.Value, 190, orig, q));
        benchmark::DoNotOptimize(q);
        break;
      }
      case GoalRatio: {
        n.Value = score;
        uint64_t q = 0;
        benchmark::DoNotOptimize(MyNumber::ShortRatio(n.Value, 1000, goal, q));
        benchmark::DoNotOptimize(q);
        break;
      }
    }
    benchmark::DoNotOptimize(n.Value.data());
  }
}
BENCHMARK(BM_Hit_Op)->DenseRange(Compare, GoalRatio)->ArgName("op");

}  // namespace

BENCHMARK_MAIN();
