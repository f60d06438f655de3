#!/usr/bin/python3
"""Balance page from the bot's run reports: build/balance/index.html with SVG charts.

Usage: balance_report.py OUT_DIR REPORT.jsonl...
Each report file holds one JSON line per run; its name is SETTING__seedN.jsonl, where SETTING
is one of the settings in SETTINGS below. Standard library only; the charts are drawn here.
"""
import html
import json
import math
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
    """A small SVG writer: axes with ticks (linear, or powers of ten on a log y axis),
    polylines and bars, and a legend under the plot."""

    def __init__(self, title, xlabel, ylabel, xmax, ymax, xmin=0, ylog=False, xstep=None,
                 w=560, h=320):
        self.w, self.h, self.l, self.r, self.t, self.b = w, h, 64, 20, 34, 46
        self.xmin, self.xmax = xmin, max(xmax, xmin + 1e-9)
        self.ylog = ylog
        self.ymax = max(ymax, 10 if ylog else 1e-9)
        self.xstep = xstep
        self.parts = [
            f'<rect width="{w}" height="HEIGHT" fill="white"/>',
            f'<text x="{w / 2}" y="20" text-anchor="middle" font-size="15" '
            f'font-weight="bold">{html.escape(title)}</text>',
        ]
        self._axes(xlabel, ylabel)
        self.legend = []

    def X(self, x):
        return self.l + (self.w - self.l - self.r) * (x - self.xmin) / (self.xmax - self.xmin)

    def Y(self, y):
        if self.ylog:
            f = math.log10(max(y, 1)) / math.log10(self.ymax)
        else:
            f = y / self.ymax
        return self.h - self.b - (self.h - self.t - self.b) * f

    @staticmethod
    def ticks(vmax, vmin=0):
        base = 10 ** (len(str(int(vmax))) - 2) if vmax >= 10 else 1
        step = base
        for m in (1, 2, 5, 10, 20, 50, 100):
            step = base * m
            if (vmax - vmin) / step <= 8:
                break
        v, out = math.ceil(vmin / step) * step, []
        while v <= vmax + 1e-9:
            out.append(v)
            v += step
        return out

    def yticks(self):
        if not self.ylog:
            return [(v, f"{v:g}") for v in self.ticks(self.ymax)]
        out, k = [], 0
        while 10 ** k <= self.ymax * 1.0001:
            out.append((10 ** k, f"{10 ** k:,}" if k < 6 else f"1e{k}"))
            k += 1
        return out

    def _axes(self, xlabel, ylabel):
        p = self.parts
        x0, y0 = self.X(self.xmin), self.Y(1 if self.ylog else 0)
        x1, y1 = self.X(self.xmax), self.Y(self.ymax)
        for v, label in self.yticks():
            y = self.Y(v)
            p.append(f'<line x1="{x0}" y1="{y}" x2="{x1}" y2="{y}" stroke="#ddd"/>')
            p.append(f'<text x="{x0 - 6}" y="{y + 4}" text-anchor="end">{label}</text>')
        xticks = self.ticks(self.xmax, self.xmin)
        if self.xstep:
            xticks = [v * self.xstep for v in range(math.ceil(self.xmin / self.xstep),
                                                    math.floor(self.xmax / self.xstep) + 1)]
        for v in xticks:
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
        if label and (label, colour) not in self.legend:
            self.legend.append((label, colour))

    def bars(self, values, colour, label, slot, slots):
        """values: [(x, y)] at integer x; the bars of several series side by side, the group
        centred on its tick."""
        group = (self.X(1) - self.X(0)) * 0.8
        width = group / slots
        for x, y in values:
            left = self.X(x) - group / 2 + slot * width
            self.parts.append(f'<rect x="{left:.1f}" y="{self.Y(y):.1f}" width="{width:.1f}" '
                              f'height="{self.Y(0) - self.Y(y):.1f}" fill="{colour}"/>')
        self.legend.append((label, colour))

    def svg(self):
        # The legend under the plot, one entry a line, so it never covers a line or a bar.
        y = self.h + 4
        for label, colour in self.legend:
            x = self.l
            self.parts.append(f'<rect x="{x}" y="{y}" width="12" height="12" fill="{colour}"/>')
            self.parts.append(f'<text x="{x + 18}" y="{y + 10}">{html.escape(label)}</text>')
            y += 16
        height = y + 6
        head = (f'<svg xmlns="http://www.w3.org/2000/svg" width="{self.w}" height="{height}" '
                f'viewBox="0 0 {self.w} {height}" '
                f'font-family="WenQuanYi Micro Hei, Noto Sans CJK SC, sans-serif" font-size="12">')
        body = [p.replace('height="HEIGHT"', f'height="{height}"') for p in self.parts]
        return "\n".join([head] + body + ["</svg>"])


def digits(run):
    return int(run["score_digits"])


def median(values):
    return statistics.median(values) if values else 0


def page(data, meta):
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
    c = Chart("达成阶段数分布", "阶段数", "局数占比 (%)", smax + 0.5, 100, xmin=-0.5,
              xstep=1)
    for i, s in enumerate(settings):
        n = max(len(runs[s]), 1)
        counts = [(k, 100 * sum(1 for r in runs[s] if r["stages"] == k) / n)
                  for k in range(smax + 1)]
        c.bars(counts, colour[s], name(s), i, len(settings))
    charts.append(c.svg())

    # 3. to 5.: one line per seed (its session, run by run), one colour per setting.
    def sessions(s):
        return [data[s][seed] for seed in sorted(data[s])]

    def longest(s):
        return max(data[s].values(), key=len)

    kmax = max((len(longest(s)) for s in settings), default=1)
    lmax = max((r["time"] for s in settings for r in runs[s]), default=1)
    c = Chart("单局时长 (每个种子一条线)", "第几局", "游戏时间 (秒)", kmax, lmax * 1.1)
    for s in settings:
        for session in sessions(s):
            c.line([(i + 1, r["time"]) for i, r in enumerate(session)], colour[s], name(s))
    charts.append(c.svg())

    mmax = max((int(r["souls"]) for s in settings for r in runs[s]), default=1)
    c = Chart("每局灵魂 (对数坐标, 每个种子一条线)", "第几局", "灵魂", kmax, mmax * 1.5, ylog=True)
    for s in settings:
        for session in sessions(s):
            c.line([(i + 1, int(r["souls"])) for i, r in enumerate(session)], colour[s], name(s))
    charts.append(c.svg())

    vmax = max((r["level"] for s in settings for r in runs[s]), default=1)
    c = Chart("等级曲线 (每个种子一条线)", "第几局", "玩家等级", kmax, vmax + 1)
    for s in settings:
        for session in sessions(s):
            c.line([(i + 1, r["level"]) for i, r in enumerate(session)], colour[s], name(s))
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
    made = ""
    if meta:
        opts = "".join(f"<tr><td>{html.escape(name(k))}</td><td><code>{html.escape(v)}</code></td></tr>"
                       for k, v in meta.get("settings", {}).items())
        made = (f"<p>生成于 {html.escape(meta.get('date', '?'))} · 提交 "
                f"<code>{html.escape(meta.get('commit', '?'))}</code> · 程序 "
                f"<code>{html.escape(meta.get('program', '?'))}</code> · 种子 "
                f"{html.escape(str(meta.get('seeds', '?')))}(种子 1 玩 {meta.get('long_runs', '?')} 局,"
                f"其余各 {meta.get('short_runs', '?')} 局)</p>"
                f"<table><tr><th>设置</th><th>自动玩家参数</th></tr>{opts}</table>")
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
{made}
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
    meta = {}
    meta_path = os.path.join(os.path.dirname(sys.argv[2]), "meta.json")
    if os.path.exists(meta_path):
        with open(meta_path, encoding="utf-8") as f:
            meta = json.load(f)
    os.makedirs(out, exist_ok=True)
    with open(os.path.join(out, "index.html"), "w", encoding="utf-8") as f:
        f.write(page(data, meta))
    print(os.path.join(out, "index.html"))


if __name__ == "__main__":
    main()
