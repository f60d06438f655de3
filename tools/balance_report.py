#!/usr/bin/python3
"""Balance page from the bot's run reports: build/balance/index.html with SVG charts.

Usage: balance_report.py OUT_DIR REPORT.jsonl...
Each report file holds one JSON line per run; its name is SETTING__seedN.jsonl, where SETTING
is one of the settings in SETTINGS below. Standard library only; the charts are drawn here.
"""
import html
import json
import os
import statistics
import sys

SETTINGS = {
    "low_talents": "最低难度 · 购买天赋",
    "low_none": "最低难度 · 不买天赋",
    "mid_talents": "中等难度 1,1,64 · 购买天赋",
    "high_talents": "最高难度 3,3,16384 · 购买天赋",
}
COLOURS = ["#1f77b4", "#d62728", "#2ca02c", "#9467bd", "#ff7f0e", "#8c564b"]


def load(paths):
    """{setting: {seed: [runs]}}"""
    data = {}
    for p in paths:
        name = os.path.basename(p)[: -len(".jsonl")]
        setting, _, seed = name.partition("__")
        runs = []
        with open(p, encoding="utf-8") as f:
            for line in f:
                line = line.strip()
                if line:
                    runs.append(json.loads(line))
        data.setdefault(setting, {})[seed] = runs
    return data


class Chart:
    """A small SVG writer: axes with ticks, polylines, points and bars."""

    def __init__(self, title, xlabel, ylabel, xmax, ymax, w=560, h=320):
        self.w, self.h, self.l, self.r, self.t, self.b = w, h, 60, 20, 34, 46
        self.xmax, self.ymax = max(xmax, 1e-9), max(ymax, 1e-9)
        self.parts = [
            f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" '
            f'viewBox="0 0 {w} {h}" font-family="WenQuanYi Micro Hei, Noto Sans CJK SC, sans-serif" font-size="12">',
            f'<rect width="{w}" height="{h}" fill="white"/>',
            f'<text x="{w / 2}" y="20" text-anchor="middle" font-size="15" '
            f'font-weight="bold">{html.escape(title)}</text>',
        ]
        self._axes(xlabel, ylabel)
        self.legend = []

    def X(self, x):
        return self.l + (self.w - self.l - self.r) * x / self.xmax

    def Y(self, y):
        return self.h - self.b - (self.h - self.t - self.b) * y / self.ymax

    @staticmethod
    def ticks(vmax):
        base = 10 ** (len(str(int(vmax))) - 2) if vmax >= 10 else 1
        step = base
        for m in (1, 2, 5, 10, 20, 50, 100):
            step = base * m
            if vmax / step <= 8:
                break
        v, out = 0, []
        while v <= vmax + 1e-9:
            out.append(v)
            v += step
        return out

    def _axes(self, xlabel, ylabel):
        p = self.parts
        x0, y0, x1, y1 = self.X(0), self.Y(0), self.X(self.xmax), self.Y(self.ymax)
        for v in self.ticks(self.ymax):
            y = self.Y(v)
            p.append(f'<line x1="{x0}" y1="{y}" x2="{x1}" y2="{y}" stroke="#ddd"/>')
            p.append(f'<text x="{x0 - 6}" y="{y + 4}" text-anchor="end">{v:g}</text>')
        for v in self.ticks(self.xmax):
            x = self.X(v)
            p.append(f'<line x1="{x}" y1="{y0}" x2="{x}" y2="{y0 + 5}" stroke="#333"/>')
            p.append(f'<text x="{x}" y="{y0 + 18}" text-anchor="middle">{v:g}</text>')
        p.append(f'<line x1="{x0}" y1="{y0}" x2="{x1}" y2="{y0}" stroke="#333"/>')
        p.append(f'<line x1="{x0}" y1="{y0}" x2="{x0}" y2="{y1}" stroke="#333"/>')
        p.append(f'<text x="{(x0 + x1) / 2}" y="{self.h - 8}" text-anchor="middle">'
                 f'{html.escape(xlabel)}</text>')
        p.append(f'<text x="14" y="{(y0 + y1) / 2}" text-anchor="middle" '
                 f'transform="rotate(-90 14 {(y0 + y1) / 2})">{html.escape(ylabel)}</text>')

    def line(self, pts, colour, label=None, width=1.5, opacity=1.0):
        if not pts:
            return
        d = " ".join(f"{self.X(x):.1f},{self.Y(y):.1f}" for x, y in pts)
        self.parts.append(f'<polyline points="{d}" fill="none" stroke="{colour}" '
                          f'stroke-width="{width}" stroke-opacity="{opacity}"/>')
        if label:
            self.legend.append((label, colour))

    def bars(self, values, colour, label, slot, slots):
        """values: [(x, y)] at integer x; bars side by side for several series."""
        width = (self.X(1) - self.X(0)) * 0.8 / slots
        for x, y in values:
            left = self.X(x) - (self.X(1) - self.X(0)) * 0.4 + slot * width
            self.parts.append(f'<rect x="{left:.1f}" y="{self.Y(y):.1f}" width="{width:.1f}" '
                              f'height="{self.Y(0) - self.Y(y):.1f}" fill="{colour}"/>')
        self.legend.append((label, colour))

    def svg(self):
        y = self.t + 6
        for label, colour in self.legend:
            x = self.l + 10
            self.parts.append(f'<rect x="{x}" y="{y}" width="12" height="12" fill="{colour}"/>')
            self.parts.append(f'<text x="{x + 18}" y="{y + 10}">{html.escape(label)}</text>')
            y += 16
        return "\n".join(self.parts + ["</svg>"])


def digits(run):
    return int(run["score_digits"])


def median(values):
    return statistics.median(values) if values else 0


def page(data):
    settings = [s for s in SETTINGS if s in data] + [s for s in data if s not in SETTINGS]
    name = lambda s: SETTINGS.get(s, s)
    colour = {s: COLOURS[i % len(COLOURS)] for i, s in enumerate(settings)}
    runs = {s: [r for seed in sorted(data[s]) for r in data[s][seed]] for s in settings}
    charts = []

    # 1. Score digits over game time: the median over the runs of each setting at each sample.
    tmax = max((t for s in settings for r in runs[s] for t, _ in r.get("trace", [])), default=10)
    dmax = max((digits(r) for s in settings for r in runs[s]), default=1)
    c = Chart("分数位数随游戏时间 (中位数, 细线为单局)", "游戏时间 (秒)", "分数位数", tmax, dmax + 1)
    for s in settings:
        series = {}
        for r in runs[s]:
            trace = r.get("trace", [])
            if trace:
                c.line(trace, colour[s], width=0.6, opacity=0.15)
            for t, d in trace:
                series.setdefault(round(t / 10) * 10, []).append(d)
        # The median only while at least half of the runs are still going.
        half = max(2, len(runs[s]) // 2)
        c.line(sorted((t, median(v)) for t, v in series.items() if len(v) >= half), colour[s],
               name(s), width=2.5)
    charts.append(c.svg())

    # 2. Stages reached: share of runs per stage count.
    smax = max((r["stages"] for s in settings for r in runs[s]), default=1)
    c = Chart("达成阶段数分布", "阶段数", "局数占比 (%)", smax + 1, 100)
    for i, s in enumerate(settings):
        n = max(len(runs[s]), 1)
        counts = [(k, 100 * sum(1 for r in runs[s] if r["stages"] == k) / n)
                  for k in range(smax + 1)]
        c.bars([(k + 0.5, v) for k, v in counts], colour[s], name(s), i, len(settings))
    charts.append(c.svg())

    # 3. Run length: game seconds of each run, in run order.
    nmax = max((len(runs[s]) for s in settings), default=1)
    lmax = max((r["time"] for s in settings for r in runs[s]), default=1)
    c = Chart("单局时长 (按局序)", "第几局 (各种子依次排列)", "游戏时间 (秒)", nmax, lmax * 1.1)
    for s in settings:
        c.line([(i + 1, r["time"]) for i, r in enumerate(runs[s])], colour[s], name(s))
    charts.append(c.svg())

    # 4. Souls per run, over the runs of the longest session of each setting.
    def longest(s):
        return max(data[s].values(), key=len)

    mmax = max((int(r["souls"]) for s in settings for r in longest(s)), default=1)
    kmax = max((len(longest(s)) for s in settings), default=1)
    c = Chart("每局灵魂 (最长的一组)", "第几局", "灵魂", kmax, mmax * 1.1)
    for s in settings:
        c.line([(i + 1, int(r["souls"])) for i, r in enumerate(longest(s))], colour[s], name(s))
    charts.append(c.svg())

    # 5. Level curve over the longest session (100 runs where the settings have them).
    vmax = max((r["level"] for s in settings for r in longest(s)), default=1)
    c = Chart("等级曲线", "第几局", "玩家等级", kmax, vmax + 1)
    for s in settings:
        c.line([(i + 1, r["level"]) for i, r in enumerate(longest(s))], colour[s], name(s))
    charts.append(c.svg())

    # Table of medians.
    rows = []
    for s in settings:
        rs = runs[s]
        rows.append(
            "<tr>" + "".join(f"<td>{html.escape(str(v))}</td>" for v in [
                name(s), len(data[s]), len(rs), median([digits(r) for r in rs]),
                median([r["stages"] for r in rs]), f'{median([r["time"] for r in rs]):.1f}',
                median([int(r["souls"]) for r in rs]), median([r["revives"] for r in rs]),
                max((r["level"] for r in longest(s)), default=0)]) + "</tr>")
    head = ["设置", "种子数", "局数", "分数位数", "阶段", "时长 (秒)", "灵魂", "复活", "最终等级"]
    table = ("<table><tr>" + "".join(f"<th>{h}</th>" for h in head) + "</tr>" + "".join(rows) +
             "</table>")
    return f"""<!DOCTYPE html>
<html lang="zh-CN"><head><meta charset="utf-8"><title>灵魂爆破 · 平衡报告</title>
<style>
body {{ font-family: sans-serif; margin: 24px; color: #222; }}
table {{ border-collapse: collapse; margin: 12px 0 24px; }}
td, th {{ border: 1px solid #bbb; padding: 4px 10px; text-align: right; }}
td:first-child, th:first-child {{ text-align: left; }}
.charts {{ display: flex; flex-wrap: wrap; gap: 16px; }}
.charts svg {{ border: 1px solid #ddd; }}
</style></head><body>
<h1>灵魂爆破 · 平衡报告</h1>
<p>自动玩家通过游戏界面游玩(登录、签到、购买天赋、设定难度、游戏、选奖励、看广告复活、结算)。
每种设置用多个随机种子各玩一组;同一组内玩家档案延续(等级、灵魂、天赋逐局累积)。
表中为各设置全部单局的中位数;“最终等级”取最长一组的最后一局。</p>
<h2>中位数</h2>
{table}
<h2>图表</h2>
<div class="charts">
{chr(10).join(charts)}
</div>
</body></html>
"""


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    out = sys.argv[1]
    data = load(sys.argv[2:])
    if not data:
        sys.exit("balance_report: no runs")
    os.makedirs(out, exist_ok=True)
    with open(os.path.join(out, "index.html"), "w", encoding="utf-8") as f:
        f.write(page(data))
    print(os.path.join(out, "index.html"))


if __name__ == "__main__":
    main()
