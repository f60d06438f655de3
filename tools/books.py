#!/usr/bin/env python3
"""The souls' books of one bot session, checked against the stored profile.

Reads the bot's report (one JSON line per run), the data folder's store (cloud.db) and its
analytics log (analytics.jsonl), and fails (exit 1) on any mismatch:

  * in memory, after every run: start + every sign-in reward + every run's souls - every
    talent price = the souls the hub held once that run was booked (the report's "money");
    nothing changed the sign-in tiers or talent levels without a screen accounting for it, and
    the profile was loaded once;
  * in the store: the final stored "Money" equals the books after the last run, and the stored
    talent levels add up to the talents bought. The session ends with one clean save (faults
    off), so this holds exactly even when the session's last save under faults failed;
  * in the analytics log: every "#PlayGame" event is one of the reported runs (same score and
    revives), none twice; events lost to injected faults are counted, not failed.

Usage: books.py --report FILE --data DIR [--start 500] [--runs N] [--name LABEL]
"""

import argparse
import collections
import json
import os
import sqlite3
import sys


class Mismatch(Exception):
    pass


def digits(text, what):
    if not isinstance(text, str) or not text.isdigit():
        raise Mismatch(f"{what}: {text!r} is not a digit text")
    return int(text)


def read_report(path):
    runs = []
    with open(path, encoding="utf-8") as f:
        for n, line in enumerate(f, 1):
            if not line.strip():
                continue
            try:
                r = json.loads(line)
            except json.JSONDecodeError as e:
                raise Mismatch(f"{path}:{n}: not JSON ({e})")
            if "run" in r:
                runs.append(r)
    for i, r in enumerate(runs, 1):
        if r["run"] != i:
            raise Mismatch(f"report line {i} is run {r['run']}")
    return runs


def memory_books(runs, start):
    """Follows the souls run by run; returns the totals."""
    money = start
    totals = collections.Counter()
    for r in runs:
        tag = f"run {r['run']}"
        for key in ("signin_souls", "talent_prices", "money", "unexplained", "profile_loads"):
            if key not in r:
                raise Mismatch(f"{tag}: the report has no {key!r} (an older bot?)")
        if r["unexplained"]:
            raise Mismatch(f"{tag}: {r['unexplained']} sign-in or talent changes no screen offered")
        if r["profile_loads"] != 1:
            raise Mismatch(f"{tag}: the hub loaded the profile {r['profile_loads']} times")
        signin = sum(digits(s, f"{tag} sign-in") for s in r["signin_souls"])
        spent = sum(digits(s, f"{tag} talent price") for s in r["talent_prices"])
        payout = digits(r["souls"], f"{tag} souls")
        money += signin + payout - spent
        held = digits(r["money"], f"{tag} money")
        if held != money:
            raise Mismatch(
                f"{tag}: the hub holds {held} souls, the books say {money} "
                f"(+{signin} sign-in, +{payout} run, -{spent} talents; off by {held - money})")
        totals["signin"] += signin
        totals["signins"] += len(r["signin_souls"])
        totals["payout"] += payout
        totals["spent"] += spent
        totals["buys"] += len(r["talent_prices"])
    return money, totals


def stored_profile(data_dir):
    path = os.path.join(data_dir, "cloud.db")
    if not os.path.exists(path):
        raise Mismatch(f"no store at {path}")
    db = sqlite3.connect(f"file:{path}?mode=ro", uri=True)
    try:
        ids = db.execute(
            "SELECT value FROM user_keys WHERE key = 'DataObjectId' AND type = 'string'").fetchall()
        if len(ids) != 1:
            raise Mismatch(f"{len(ids)} users point to a profile object (one expected)")
        (object_id,) = ids[0]
        rows = db.execute(
            "SELECT key, type, value FROM object_keys WHERE class = 'PlayerData' AND id = ?",
            (object_id,)).fetchall()
        if not db.execute("SELECT 1 FROM objects WHERE class = 'PlayerData' AND id = ?",
                          (object_id,)).fetchone():
            raise Mismatch(f"the user's profile object {object_id} is not in the store")
    finally:
        db.close()
    return object_id, {key: (kind, value) for key, kind, value in rows}


def stored_books(data_dir, start):
    object_id, keys = stored_profile(data_dir)
    kind, value = keys.get("Money", ("string", str(start)))  # never saved: the new player's souls
    if kind != "string":
        raise Mismatch(f"stored Money of {object_id} has type {kind}")
    money = digits(value, "stored Money")
    levels = 0
    if "TalentLevel" in keys:
        kind, value = keys["TalentLevel"]
        if kind != "int32list":
            raise Mismatch(f"stored TalentLevel of {object_id} has type {kind}")
        levels = sum(int(x) for x in value.split(",")) if value else 0
    return money, levels


def analytics_runs(data_dir, runs):
    """(events found, events expected); fails on an event that matches no run."""
    expected = collections.Counter(
        (r["score"], r["revives"]) for r in runs if digits(r["score"], "score") > 100)
    left = expected.copy()
    found = 0
    path = os.path.join(data_dir, "analytics.jsonl")
    if os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            for n, line in enumerate(f, 1):
                e = json.loads(line)
                if e.get("name") != "#PlayGame":
                    continue
                p = json.loads(e["properties"])
                key = (p["#Score"], int(p["#Revive"]))
                if left[key] <= 0:
                    raise Mismatch(f"analytics line {n}: run event {key} matches no reported run")
                left[key] -= 1
                found += 1
    return found, sum(expected.values())


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--report", required=True)
    ap.add_argument("--data", required=True)
    ap.add_argument("--start", type=int, default=500, help="souls of the new player")
    ap.add_argument("--runs", type=int, help="runs the report must hold")
    ap.add_argument("--name", default="books")
    a = ap.parse_args()
    try:
        runs = read_report(a.report)
        if a.runs is not None and len(runs) != a.runs:
            raise Mismatch(f"{len(runs)} runs reported, {a.runs} asked")
        money, t = memory_books(runs, a.start)
        stored, levels = stored_books(a.data, a.start)
        if stored != money:
            raise Mismatch(f"the store holds {stored} souls, the books say {money} "
                           f"(off by {stored - money})")
        if levels != t["buys"]:
            raise Mismatch(f"stored talent levels add up to {levels}, {t['buys']} were bought")
        found, expected = analytics_runs(a.data, runs)
    except (Mismatch, OSError, sqlite3.Error, KeyError, ValueError) as e:
        print(f"{a.name}: BOOKS DO NOT BALANCE: {e}", file=sys.stderr)
        return 1
    print(f"{a.name}: books balance over {len(runs)} runs: {a.start} + {t['signin']} sign-in "
          f"({t['signins']} rewards) + {t['payout']} from runs - {t['spent']} talents "
          f"({t['buys']} levels) = {money} = stored; analytics: {found} of {expected} run events "
          f"({expected - found} lost to faults)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
