#!/usr/bin/env bash
# How fast the bot plays the whole game headless at the lowest difficulty, and how much of that
# time is the bot's own.
#   usage: bench/bot-figures.sh SOULBLAST [SEEDS] [REPEATS]
#
# 1. Wall clock: one run (login, menus, sign-in, talents, play, stage screens, revives, end
#    screen) per seed 1..SEEDS (default 5), each played REPEATS times (default 5). Game seconds
#    played over wall seconds of the whole process, for the fastest and the median repeat of
#    each seed, summed over the seeds.
# 2. Instruction counts (valgrind's callgrind, seed 1, when valgrind is installed): the
#    session's instructions (HeadlessSession::Play, callees included), the bot's (Bot::Drive),
#    the runtime's frame step and its contact step; the bot's share is Bot::Drive over
#    HeadlessSession::Play. Counts hardly move with the machine's load; the wall clock does.
# 3. Start-up: the libraries the dynamic loader opens for a headless run (a run that draws opens
#    the window module and SDL's on top, one on the server backend the cloud module and its
#    libraries), and the wall time of `--help` (loading and starting the program, no game),
#    fastest and median of 21.
# The bot's share in wall-clock time is measured inside the process by bench_game's
# BM_WholeGame_Lowest (counter bot_share), which times each frame's Bot::Drive apart from the
# runtime's step.
set -euo pipefail
bin=$(realpath "$1")
seeds=${2:-5}
repeats=${3:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The player's own settings must not change the runs.
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_STATE_HOME="$work/state"

play() {  # play SEED -> the run's report on stdout
  "$bin" --autoplay --headless --runs 1 --seed "$1" 2>/dev/null
}

echo "== wall clock: $seeds seeds x $repeats repeats, difficulty 0,0,0"
total_game=0 total_best=0 total_median=0
for seed in $(seq "$seeds"); do
  game=$(play "$seed" | sed -n 's/.*"time":\([0-9.]*\).*/\1/p')
  walls=()
  for _ in $(seq "$repeats"); do
    t0=$(date +%s%N)
    play "$seed" >/dev/null
    t1=$(date +%s%N)
    walls+=("$(((t1 - t0) / 1000))")
  done
  sorted=$(printf '%s\n' "${walls[@]}" | sort -n)
  best=$(head -n1 <<<"$sorted")
  median=$(sed -n "$(((repeats + 1) / 2))p" <<<"$sorted")
  printf 'seed %-3s game %8.1f s   wall best %7.1f ms  median %7.1f ms   x real time %6.0f / %6.0f\n' \
    "$seed" "$game" "$(bc -l <<<"$best / 1000")" "$(bc -l <<<"$median / 1000")" \
    "$(bc -l <<<"$game * 1000000 / $best")" "$(bc -l <<<"$game * 1000000 / $median")"
  total_game=$(bc -l <<<"$total_game + $game")
  total_best=$(bc -l <<<"$total_best + $best")
  total_median=$(bc -l <<<"$total_median + $median")
done
printf 'all    game %8.1f s   x real time: best %.0f, median %.0f\n' "$total_game" \
  "$(bc -l <<<"$total_game * 1000000 / $total_best")" \
  "$(bc -l <<<"$total_game * 1000000 / $total_median")"

echo "== start-up"
libs() {  # libs ARGS... -> how many libraries the loader initialises for that run
  LD_DEBUG=libs "$bin" "$@" 2>&1 >/dev/null | grep -c "calling init:"
}
printf '[cloud]\nbackend = "http"\n' >"$work/http.toml"  # no server needs to answer one frame
printf 'libraries loaded: headless run %s, run with a screenshot %s, run on the server backend %s\n' \
  "$(libs --autoplay --headless --runs 1 --seed 1 --frames 60)" \
  "$(libs --headless --frames 1 --data-dir "$work/shot-data" --screenshot "$work/shot.png")" \
  "$(libs --headless --frames 1 --data-dir "$work/http-data" --settings "$work/http.toml")"
helps=()
for _ in $(seq 21); do
  t0=$(date +%s%N)
  "$bin" --help >/dev/null
  t1=$(date +%s%N)
  helps+=("$(((t1 - t0) / 1000))")
done
sorted=$(printf '%s\n' "${helps[@]}" | sort -n)
printf -- '--help: best %.1f ms, median %.1f ms\n' "$(bc -l <<<"$(head -n1 <<<"$sorted") / 1000")" \
  "$(bc -l <<<"$(sed -n 11p <<<"$sorted") / 1000")"

if command -v valgrind >/dev/null && command -v callgrind_annotate >/dev/null; then
  echo "== instructions (callgrind, seed 1)"
  valgrind --tool=callgrind --callgrind-out-file="$work/cg.out" "$bin" --autoplay --headless \
    --runs 1 --seed 1 >/dev/null 2>"$work/cg.err"
  callgrind_annotate --inclusive=yes --threshold=100 "$work/cg.out" >"$work/cg.txt" 2>/dev/null
  count() {  # count FUNCTION -> its inclusive instruction count
    grep -F "$1" "$work/cg.txt" | head -n1 | awk '{gsub(",", "", $1); print $1}'
  }
  session=$(count 'autoplay::HeadlessSession::Play(')
  for f in 'autoplay::HeadlessSession::Play(' 'autoplay::Bot::Drive(' \
    'autoplay::Steering::Next(' 'eng::Runtime::Step(' 'eng::ContactSolver::Step('; do
    n=$(count "$f")
    [[ -n $n ]] || continue
    printf '%-34s %14s instructions  %5.1f %%\n' "${f%(}" "$n" "$(bc -l <<<"100 * $n / $session")"
  done
fi

