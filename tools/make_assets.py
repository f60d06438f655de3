#!/usr/bin/env python3
"""Generates every picture and sound of the game into assets/.

Run with /usr/bin/python3 (needs only Pillow). Output is deterministic: every random
choice comes from a generator seeded per picture, so two runs give identical files.

Pictures are drawn at 2x in final-pixel coordinates and downscaled with LANCZOS.
"""

import math
import os
import random
import struct
import sys
import wave

from PIL import Image, ImageChops, ImageDraw, ImageFilter

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ASSETS = os.path.join(ROOT, "assets")
PIC = os.path.join(ASSETS, "Pic")
SOUND = os.path.join(ASSETS, "Sound")
SS = 2  # supersampling factor

# ----------------------------------------------------------------------------------------
# Palette
# ----------------------------------------------------------------------------------------

INK = (42, 30, 74)
WHITE = (255, 255, 255)
SKIN = (255, 222, 200)
GOLD = [(255, 246, 170), (255, 206, 60), (214, 134, 20)]
BLUE = (70, 150, 255)
CYAN = (70, 224, 246)
PURPLE = (150, 96, 245)
PINK = (255, 112, 186)
RED = (255, 78, 92)
ORANGE = (255, 160, 50)
YELLOW = (255, 216, 60)
GREEN = (96, 214, 100)
TEAL = (40, 200, 176)


def mix(a, b, t):
    """Linear blend of two colours (3 or 4 channels)."""
    n = max(len(a), len(b))
    a = tuple(a) + (255,) * (n - len(a))
    b = tuple(b) + (255,) * (n - len(b))
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(n))


def light(c, t=0.4):
    return mix(c, WHITE, t)[: len(c)]


def dark(c, t=0.35):
    return mix(c, (0, 0, 0), t)[: len(c)]


def alpha(c, a):
    return tuple(c[:3]) + (int(a),)


def as_rgba(c):
    return tuple(c) if len(c) == 4 else tuple(c) + (255,)


# ----------------------------------------------------------------------------------------
# Geometry helpers
# ----------------------------------------------------------------------------------------


def catmull(pts, n=10, closed=True):
    """Smooth curve through the points (Catmull-Rom)."""
    out = []
    m = len(pts)
    rng = range(m) if closed else range(m - 1)
    for i in rng:
        p0 = pts[(i - 1) % m] if closed else pts[max(i - 1, 0)]
        p1 = pts[i]
        p2 = pts[(i + 1) % m] if closed else pts[i + 1]
        p3 = pts[(i + 2) % m] if closed else pts[min(i + 2, m - 1)]
        for j in range(n):
            t = j / n
            t2, t3 = t * t, t * t * t
            out.append(
                tuple(
                    0.5
                    * (
                        2 * p1[k]
                        + (-p0[k] + p2[k]) * t
                        + (2 * p0[k] - 5 * p1[k] + 4 * p2[k] - p3[k]) * t2
                        + (-p0[k] + 3 * p1[k] - 3 * p2[k] + p3[k]) * t3
                    )
                    for k in range(2)
                )
            )
    if not closed:
        out.append(pts[-1])
    return out


def star_pts(cx, cy, r_out, r_in, n=5, rot=-90):
    pts = []
    for i in range(n * 2):
        r = r_out if i % 2 == 0 else r_in
        a = math.radians(rot + i * 180 / n)
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return pts


def ngon(cx, cy, r, n, rot=-90):
    return [
        (cx + r * math.cos(math.radians(rot + i * 360 / n)), cy + r * math.sin(math.radians(rot + i * 360 / n)))
        for i in range(n)
    ]


def rotate_pts(pts, cx, cy, deg):
    a = math.radians(deg)
    ca, sa = math.cos(a), math.sin(a)
    return [(cx + (x - cx) * ca - (y - cy) * sa, cy + (x - cx) * sa + (y - cy) * ca) for x, y in pts]


def mirror_x(pts, cx):
    return [(2 * cx - x, y) for x, y in pts]


# ----------------------------------------------------------------------------------------
# Shapes: each renders an 8-bit coverage mask, optionally grown (or shrunk) by g pixels
# ----------------------------------------------------------------------------------------


class Shape:
    def mask(self, size, k, g=0):
        m = Image.new("L", size, 0)
        self.draw(ImageDraw.Draw(m), k, g)
        return m

    def __add__(self, other):
        return Union([self, other])

    def __sub__(self, other):
        return Minus(self, other)


class Circle(Shape):
    def __init__(self, cx, cy, r):
        self.cx, self.cy, self.r = cx, cy, r

    def draw(self, d, k, g):
        r = self.r + g
        if r > 0:
            d.ellipse([(self.cx - r) * k, (self.cy - r) * k, (self.cx + r) * k, (self.cy + r) * k], fill=255)


class Ellipse(Shape):
    def __init__(self, x0, y0, x1, y1):
        self.b = (x0, y0, x1, y1)

    def draw(self, d, k, g):
        x0, y0, x1, y1 = self.b
        if x1 - x0 + 2 * g > 0 and y1 - y0 + 2 * g > 0:
            d.ellipse([(x0 - g) * k, (y0 - g) * k, (x1 + g) * k, (y1 + g) * k], fill=255)


def ell(cx, cy, rx, ry):
    return Ellipse(cx - rx, cy - ry, cx + rx, cy + ry)


class RRect(Shape):
    def __init__(self, x0, y0, x1, y1, r):
        self.b, self.r = (x0, y0, x1, y1), r

    def draw(self, d, k, g):
        x0, y0, x1, y1 = self.b
        r = max(0, self.r + g)
        if x1 - x0 + 2 * g > 0 and y1 - y0 + 2 * g > 0:
            r = min(r, (x1 - x0 + 2 * g) / 2, (y1 - y0 + 2 * g) / 2)
            d.rounded_rectangle([(x0 - g) * k, (y0 - g) * k, (x1 + g) * k, (y1 + g) * k], radius=r * k, fill=255)


class Poly(Shape):
    """Polygon; growing and shrinking are exact (disc offset via round-jointed strokes)."""

    def __init__(self, pts):
        self.pts = list(pts)

    def draw(self, d, k, g):
        p = [(x * k, y * k) for x, y in self.pts]
        d.polygon(p, fill=255)
        if g > 0:
            self._edge(d, p, g * k, 255)

    def mask(self, size, k, g=0):
        m = Image.new("L", size, 0)
        d = ImageDraw.Draw(m)
        self.draw(d, k, g)
        if g < 0:
            self._edge(d, [(x * k, y * k) for x, y in self.pts], -g * k, 0)
        return m

    @staticmethod
    def _edge(d, p, w, fill):
        d.line(p + [p[0]], fill=fill, width=max(1, int(round(2 * w))), joint="curve")
        for x, y in p:
            d.ellipse([x - w, y - w, x + w, y + w], fill=fill)


class Stroke(Shape):
    """Open polyline with round caps and joints, of the given width."""

    def __init__(self, pts, w):
        self.pts, self.w = list(pts), w

    def draw(self, d, k, g):
        w = (self.w + 2 * g) * k
        if w <= 0:
            return
        p = [(x * k, y * k) for x, y in self.pts]
        if len(p) > 1:
            d.line(p, fill=255, width=max(1, int(round(w))), joint="curve")
        for x, y in p:
            d.ellipse([x - w / 2, y - w / 2, x + w / 2, y + w / 2], fill=255)


class Pie(Shape):
    def __init__(self, cx, cy, r, a0, a1):
        self.cx, self.cy, self.r, self.a = cx, cy, r, (a0, a1)

    def draw(self, d, k, g):
        r = self.r + g
        d.pieslice([(self.cx - r) * k, (self.cy - r) * k, (self.cx + r) * k, (self.cy + r) * k], self.a[0], self.a[1], fill=255)


class Union(Shape):
    def __init__(self, parts):
        self.parts = list(parts)

    def mask(self, size, k, g=0):
        m = Image.new("L", size, 0)
        for p in self.parts:
            m = ImageChops.lighter(m, p.mask(size, k, g))
        return m


class Minus(Shape):
    def __init__(self, a, b):
        self.a, self.b = a, b

    def mask(self, size, k, g=0):
        return ImageChops.subtract(self.a.mask(size, k, g), self.b.mask(size, k, -g))


class Inter(Shape):
    def __init__(self, a, b):
        self.a, self.b = a, b

    def mask(self, size, k, g=0):
        return ImageChops.multiply(self.a.mask(size, k, g), self.b.mask(size, k, g))


class Soft(Shape):
    """Rounds the corners of a shape (blur, then re-threshold at half coverage)."""

    def __init__(self, s, r):
        self.s, self.r = s, r

    def mask(self, size, k, g=0):
        m = self.s.mask(size, k, g).filter(ImageFilter.GaussianBlur(self.r * k))
        return m.point(lambda v: 0 if v < 110 else (255 if v > 146 else int((v - 110) * 255 / 36)))


# ----------------------------------------------------------------------------------------
# Paints
# ----------------------------------------------------------------------------------------


def _stops(cols):
    if isinstance(cols[0][1], tuple):
        return [(t, as_rgba(c)) for t, c in cols]
    n = len(cols)
    return [(i / (n - 1), as_rgba(c)) for i, c in enumerate(cols)]


def _lut(stops):
    luts = [[], [], [], []]
    for v in range(256):
        t = v / 255
        for i in range(len(stops) - 1):
            if t <= stops[i + 1][0] or i == len(stops) - 2:
                t0, c0 = stops[i]
                t1, c1 = stops[i + 1]
                u = 0 if t1 == t0 else min(1, max(0, (t - t0) / (t1 - t0)))
                c = mix(c0, c1, u)
                break
        for ch in range(4):
            luts[ch].append(c[ch])
    return luts


class Paint:
    def render(self, k, box):
        """RGBA image covering box (pixel coords at scale k)."""
        x0, y0, x1, y1 = box
        bw, bh = x1 - x0, y1 - y0
        gw, gh = max(2, min(bw, bw // 3 + 2, 360)), max(2, min(bh, bh // 3 + 2, 360))
        data = []
        for j in range(gh):
            y = (y0 + (j + 0.5) * bh / gh) / k
            for i in range(gw):
                x = (x0 + (i + 0.5) * bw / gw) / k
                data.append(int(max(0.0, min(1.0, self.t(x, y))) * 255 + 0.5))
        t = Image.new("L", (gw, gh))
        t.putdata(data)
        if (gw, gh) != (bw, bh):
            t = t.resize((bw, bh), Image.BILINEAR)
        luts = _lut(self.stops)
        return Image.merge("RGBA", [t.point(l) for l in luts])


class Lin(Paint):
    """Linear gradient from p0 (t=0) to p1 (t=1)."""

    def __init__(self, cols, p0, p1):
        self.stops = _stops(cols)
        self.p0, self.d = p0, (p1[0] - p0[0], p1[1] - p0[1])
        self.l2 = self.d[0] ** 2 + self.d[1] ** 2

    def t(self, x, y):
        return ((x - self.p0[0]) * self.d[0] + (y - self.p0[1]) * self.d[1]) / self.l2


def vlin(cols, y0, y1):
    return Lin(cols, (0, y0), (0, y1))


class Rad(Paint):
    """Radial gradient, t=0 at the centre and 1 at radius r (ry for an ellipse)."""

    def __init__(self, cols, c, r, ry=None):
        self.stops = _stops(cols)
        self.c, self.r, self.ry = c, r, ry or r

    def t(self, x, y):
        return math.hypot((x - self.c[0]) / self.r, (y - self.c[1]) / self.ry)


# ----------------------------------------------------------------------------------------
# Canvas
# ----------------------------------------------------------------------------------------


class Art:
    def __init__(self, w, h, k=SS):
        self.w, self.h, self.k = w, h, k
        self.size = (w * k, h * k)
        self.im = Image.new("RGBA", self.size, (0, 0, 0, 0))

    # masks ------------------------------------------------------------------------------
    def mask(self, s, g=0):
        if isinstance(s, Image.Image):
            return s
        if isinstance(s, (list, tuple)):
            s = Union(s)
        return s.mask(self.size, self.k, g)

    def shift(self, m, dx, dy):
        """Moves a mask without wrapping around the edges."""
        out = Image.new("L", m.size, 0)
        out.paste(m, (int(round(dx * self.k)), int(round(dy * self.k))))
        return out

    def blur(self, m, r):
        return m.filter(ImageFilter.GaussianBlur(r * self.k)) if r > 0 else m

    # painting ---------------------------------------------------------------------------
    def fill(self, s, paint, g=0, a=1.0, clip=None):
        m = self.mask(s, g)
        if clip is not None:
            m = ImageChops.multiply(m, self.mask(clip))
        self.fill_mask(m, paint, a)
        return m

    def fill_mask(self, m, paint, a=1.0):
        box = m.getbbox()
        if box is None:
            return
        mc = m.crop(box)
        if isinstance(paint, Paint):
            src = paint.render(self.k, box)
        else:
            src = Image.new("RGBA", mc.size, as_rgba(paint))
        am = ImageChops.multiply(src.getchannel("A"), mc)
        if a < 1:
            am = am.point(lambda v: int(v * a))
        src.putalpha(am)
        layer = Image.new("RGBA", self.size, (0, 0, 0, 0))
        layer.paste(src, box[:2])
        self.im.alpha_composite(layer)

    def add(self, m, colour, a=1.0):
        """Additive light (screen-like) through a mask."""
        box = m.getbbox()
        if box is None:
            return
        mc = m.crop(box)
        if a < 1:
            mc = mc.point(lambda v: int(v * a))
        lay = Image.new("RGB", mc.size, tuple(colour[:3]))
        lay = ImageChops.multiply(lay, Image.merge("RGB", [mc, mc, mc]))
        base = self.im.crop(box)
        r, g_, b, al = base.split()
        rgb = ImageChops.add(Image.merge("RGB", (r, g_, b)), lay)
        al = ImageChops.lighter(al, mc)
        out = Image.merge("RGBA", (*rgb.split(), al))
        self.im.paste(out, box[:2])

    # effects ----------------------------------------------------------------------------
    def shadow(self, s, dx=0, dy=6, r=6, a=0.35, colour=(20, 10, 40), g=0):
        m = self.blur(self.shift(self.mask(s, g), dx, dy), r)
        self.fill_mask(m, colour, a)

    def glow(self, s, r=14, colour=(255, 255, 255), a=0.8, g=0):
        m = self.blur(self.mask(s, g), r)
        self.fill_mask(m, colour, a)

    def base(self, s, ow=6, ink=INK, shadow=True, sdy=None):
        """Drop shadow and thick outline under a sticker-like group of shapes."""
        if shadow:
            self.shadow(s, 0, sdy if sdy is not None else ow * 0.9, ow * 0.9, 0.35, g=ow)
        self.fill(s, ink, g=ow)

    def part(self, s, paint, line=0, ink=INK, shade=0.0, gloss=0.0):
        """A filled part, with an optional inner outline, bottom shade and top gloss."""
        if line:
            self.fill(s, ink, g=line)
        m = self.fill(s, paint)
        if shade:
            self.inner(m, 0, -max(3, self.h / 40), (10, 0, 40), shade)
        if gloss:
            self.gloss(m, gloss)
        return m

    def inner(self, m, dx, dy, colour, a, r=None):
        """Inner shadow: darkens the side of m away from (dx, dy)."""
        r = r if r is not None else max(abs(dx), abs(dy)) * 0.8
        sh = ImageChops.subtract(m, self.shift(m, dx, dy))
        sh = ImageChops.multiply(self.blur(sh, r), m)
        self.fill_mask(sh, colour, a)

    def gloss(self, m, a=0.5):
        """Soft highlight on the upper part of a mask."""
        box = m.getbbox()
        if box is None:
            return
        x0, y0, x1, y1 = [v / self.k for v in box]
        w, h = x1 - x0, y1 - y0
        hl = ell(x0 + w * 0.5, y0 + h * 0.28, w * 0.36, h * 0.2)
        hm = ImageChops.multiply(self.blur(self.mask(hl), min(w, h) * 0.05), m)
        self.fill_mask(hm, WHITE, a)

    def spark(self, cx, cy, r, colour=WHITE, a=1.0):
        """Four-point twinkle."""
        s = r * 0.22
        pts = [(cx, cy - r), (cx + s, cy - s), (cx + r, cy), (cx + s, cy + s), (cx, cy + r), (cx - s, cy + s), (cx - r, cy), (cx - s, cy - s)]
        self.glow(Circle(cx, cy, r * 0.4), r * 0.5, colour, 0.6 * a)
        self.fill(Poly(pts), colour, a=a)

    # output -----------------------------------------------------------------------------
    def image(self):
        if self.k == 1:
            return self.im
        return self.im.convert("RGBa").resize((self.w, self.h), Image.LANCZOS).convert("RGBA")


def save(img, rel, quantise=False):
    path = os.path.join(ASSETS, rel + ".png")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    if quantise:
        img = img.convert("RGB").quantize(colors=256, method=Image.MEDIANCUT, dither=Image.FLOYDSTEINBERG)
    img.save(path, optimize=True)
    print("  %-28s %7d bytes" % (rel + ".png", os.path.getsize(path)))


def noise_tile(seed, n=256, amp=3):
    rnd = random.Random(seed)
    t = Image.new("L", (n, n))
    t.putdata([128 + int(rnd.uniform(-amp, amp)) for _ in range(n * n)])
    return t


def dither(img, seed, amp=3):
    """Breaks gradient banding with a little fixed noise."""
    tile = noise_tile(seed, 256, amp)
    w, h = img.size
    nz = Image.new("L", (w, h))
    for y in range(0, h, 256):
        for x in range(0, w, 256):
            nz.paste(tile, (x, y))
    r, g, b, a = img.split()
    out = [ImageChops.add(ch, nz, 1.0, -128) for ch in (r, g, b)]
    return Image.merge("RGBA", (*out, a))


# ----------------------------------------------------------------------------------------
# Shared motifs
# ----------------------------------------------------------------------------------------


def bolt_pts(cx, cy, s):
    """Lightning bolt pointing down, about 2s tall."""
    p = [(0.25, -1.0), (-0.55, 0.1), (-0.05, 0.1), (-0.3, 1.0), (0.6, -0.2), (0.08, -0.2), (0.35, -1.0)]
    return [(cx + x * s, cy + y * s) for x, y in p]


def arrow_up_pts(cx, cy, s):
    p = [(0, -1), (0.8, -0.1), (0.32, -0.1), (0.32, 1), (-0.32, 1), (-0.32, -0.1), (-0.8, -0.1)]
    return [(cx + x * s, cy + y * s) for x, y in p]


def sword(a, cx, cy, s, ang=0, ow=4, blade=((236, 246, 255), (160, 186, 220))):
    """A sword pointing up, about 2s long, rotated by ang degrees."""
    bl = Poly(rotate_pts([(cx - 0.16 * s, cy + 0.35 * s), (cx - 0.16 * s, cy - 0.75 * s), (cx, cy - 1.0 * s), (cx + 0.16 * s, cy - 0.75 * s), (cx + 0.16 * s, cy + 0.35 * s)], cx, cy, ang))
    guard = Soft(Poly(rotate_pts([(cx - 0.5 * s, cy + 0.33 * s), (cx + 0.5 * s, cy + 0.33 * s), (cx + 0.5 * s, cy + 0.5 * s), (cx - 0.5 * s, cy + 0.5 * s)], cx, cy, ang)), 0.04 * s)
    grip = Poly(rotate_pts([(cx - 0.1 * s, cy + 0.5 * s), (cx + 0.1 * s, cy + 0.5 * s), (cx + 0.1 * s, cy + 0.85 * s), (cx - 0.1 * s, cy + 0.85 * s)], cx, cy, ang))
    px, py = rotate_pts([(cx, cy + 0.92 * s)], cx, cy, ang)[0]
    pommel = Circle(px, py, 0.13 * s)
    a.base([bl, guard, grip, pommel], ow)
    a.part(bl, Lin(list(blade), rotate_pts([(cx - 0.16 * s, cy)], cx, cy, ang)[0], rotate_pts([(cx + 0.16 * s, cy)], cx, cy, ang)[0]))
    ridge = Stroke(rotate_pts([(cx, cy + 0.3 * s), (cx, cy - 0.8 * s)], cx, cy, ang), 0.04 * s)
    a.fill(ridge, WHITE, a=0.8)
    a.part(grip, vlin([(150, 80, 40), (90, 44, 20)], cy + 0.5 * s, cy + 0.85 * s))
    a.part(guard, vlin(GOLD, cy + 0.3 * s, cy + 0.5 * s), line=ow * 0.5)
    a.part(pommel, Rad([GOLD[0], GOLD[2]], (px - 0.04 * s, py - 0.04 * s), 0.16 * s), line=ow * 0.5)


def capsule(a, cx, cy, w, h, col, ow=5, ang=0):
    """A glossy pill, two-tone like a game power-up capsule."""
    body = RRect(cx - w / 2, cy - h / 2, cx + w / 2, cy + h / 2, w / 2)
    if ang:
        pts = []
        for i in range(24):
            t = math.radians(180 + i * 180 / 23)
            pts.append((cx + w / 2 * math.cos(t), cy - h / 2 + w / 2 + w / 2 * math.sin(t)))
        for i in range(24):
            t = math.radians(i * 180 / 23)
            pts.append((cx + w / 2 * math.cos(t), cy + h / 2 - w / 2 + w / 2 * math.sin(t)))
        body = Poly(rotate_pts(pts, cx, cy, ang))
    a.base(body, ow)
    a.fill(body, Lin([(245, 246, 255), (196, 204, 228)], (cx - w / 2, cy), (cx + w / 2, cy)))
    up = Inter(body, Poly(rotate_pts([(cx - w, cy - h), (cx + w, cy - h), (cx + w, cy), (cx - w, cy)], cx, cy, ang)))
    a.fill(up, Lin([light(col, 0.3), col, dark(col, 0.3)], (cx - w / 2, cy), (cx + w / 2, cy)))
    seam = Stroke(rotate_pts([(cx - w / 2, cy), (cx + w / 2, cy)], cx, cy, ang), ow * 0.6)
    a.fill(Inter(seam, body), INK)
    m = a.mask(body)
    a.inner(m, 0, -w * 0.08, (20, 10, 50), 0.3)
    hl = Stroke(rotate_pts([(cx - w * 0.22, cy - h / 2 + w * 0.45), (cx - w * 0.22, cy + h / 2 - w * 0.45)], cx, cy, ang), w * 0.16)
    a.fill(hl, WHITE, a=0.7)


def coin(a, cx, cy, r, ow=5):
    c = Circle(cx, cy, r)
    a.base(c, ow)
    a.fill(c, Lin([(255, 240, 140), (255, 196, 40), (220, 130, 20)], (cx - r, cy - r), (cx + r, cy + r)))
    inner = Circle(cx, cy, r * 0.72)
    a.fill(Circle(cx, cy, r * 0.72 + ow * 0.35), (200, 120, 20))
    a.fill(inner, Lin([(240, 160, 30), (255, 226, 100)], (cx - r, cy - r), (cx + r, cy + r)))
    a.fill(Poly(star_pts(cx, cy + r * 0.03, r * 0.48, r * 0.22)), (255, 250, 200), a=0.95)
    a.gloss(a.mask(c), 0.45)


def soul(a, cx, cy, s, ow=5, cols=((210, 240, 255), (120, 170, 255), (140, 80, 240)), face=False):
    """A soul wisp: rounded body with a flame tail curling up, about 2s tall."""
    pts = [(0, -1.0), (0.18, -0.62), (0.46, -0.58), (0.5, -0.2), (0.72, 0.1), (0.7, 0.5), (0.38, 0.88), (0, 0.98), (-0.38, 0.88), (-0.7, 0.5), (-0.72, 0.08), (-0.5, -0.3), (-0.34, -0.6), (-0.14, -0.48)]
    body = Poly(catmull([(cx + x * s, cy + y * s) for x, y in pts], 8))
    a.glow(body, s * 0.3, cols[1], 0.7)
    a.base(body, ow)
    a.fill(body, Rad([cols[0], cols[1], cols[2]], (cx, cy + 0.35 * s), 1.15 * s))
    core = ell(cx, cy + 0.42 * s, 0.36 * s, 0.34 * s)
    a.fill(a.blur(a.mask(core), s * 0.1), WHITE, a=0.7)
    if face:
        for sx in (-1, 1):
            a.fill(ell(cx + sx * 0.22 * s, cy + 0.38 * s, 0.08 * s, 0.12 * s), INK)
            a.fill(Circle(cx + sx * 0.22 * s + 0.03 * s, cy + 0.33 * s, 0.03 * s), WHITE)
    a.gloss(a.mask(body), 0.35)


def star_icon(a, cx, cy, r, ow=5, col=None):
    st = Soft(Poly(star_pts(cx, cy + r * 0.06, r, r * 0.48)), r * 0.06)
    a.glow(st, r * 0.25, (255, 230, 120), 0.6)
    a.base(st, ow)
    a.fill(st, Rad(col or [(255, 252, 200), (255, 214, 50), (240, 140, 20)], (cx - r * 0.15, cy - r * 0.2), r * 1.1))
    a.inner(a.mask(st), 0, -r * 0.08, (160, 60, 0), 0.35)
    a.gloss(a.mask(st), 0.5)


def crown_pts(cx, cy, w, h):
    x0, x1, y0, y1 = cx - w / 2, cx + w / 2, cy - h / 2, cy + h / 2
    return [(x0, y1), (x0 - w * 0.04, y0 + h * 0.2), (x0 + w * 0.26, y0 + h * 0.55), (cx, y0), (x1 - w * 0.26, y0 + h * 0.55), (x1 + w * 0.04, y0 + h * 0.2), (x1, y1)]


def crown(a, cx, cy, w, h, ow=5, gem=RED):
    body = Soft(Poly(crown_pts(cx, cy, w, h)), w * 0.02)
    band = RRect(cx - w * 0.52, cy + h * 0.26, cx + w * 0.52, cy + h * 0.56, h * 0.12)
    tips = [Circle(x, y, w * 0.07) for x, y in (crown_pts(cx, cy, w, h)[1], crown_pts(cx, cy, w, h)[3], crown_pts(cx, cy, w, h)[5])]
    a.base([body, band] + tips, ow)
    a.fill(body, vlin(GOLD, cy - h / 2, cy + h / 2))
    a.inner(a.mask(body), 0, -h * 0.06, (140, 60, 0), 0.35)
    for t in tips:
        a.part(t, Rad([GOLD[0], GOLD[1], GOLD[2]], (t.cx - t.r * 0.3, t.cy - t.r * 0.3), t.r * 1.3), line=ow * 0.6)
    a.part(band, vlin([GOLD[1], GOLD[2]], cy + h * 0.26, cy + h * 0.56), line=ow * 0.6)
    for i, gx in enumerate((-0.3, 0, 0.3)):
        gc = gem if i == 1 else BLUE
        g = ell(cx + gx * w, cy + h * 0.41, w * 0.07, h * 0.1)
        a.part(g, Rad([light(gc, 0.5), gc, dark(gc, 0.3)], (cx + gx * w - 2, cy + h * 0.38), w * 0.09), line=2)
    a.gloss(a.mask(body), 0.35)


def gift(a, cx, cy, s, ow=5, box=RED, rib=YELLOW):
    lid = RRect(cx - s, cy - 0.45 * s, cx + s, cy - 0.05 * s, 0.12 * s)
    bx = RRect(cx - 0.86 * s, cy - 0.1 * s, cx + 0.86 * s, cy + 0.95 * s, 0.12 * s)
    bowl = Soft(Poly([(cx, cy - 0.45 * s), (cx - 0.7 * s, cy - 0.95 * s), (cx - 0.75 * s, cy - 0.5 * s)]), 0.08 * s)
    bowr = Soft(Poly([(cx, cy - 0.45 * s), (cx + 0.7 * s, cy - 0.95 * s), (cx + 0.75 * s, cy - 0.5 * s)]), 0.08 * s)
    a.base([lid, bx, bowl, bowr], ow)
    a.part(bowl, vlin([light(rib, 0.3), dark(rib, 0.2)], cy - s, cy - 0.4 * s))
    a.part(bowr, vlin([light(rib, 0.3), dark(rib, 0.2)], cy - s, cy - 0.4 * s))
    a.part(bx, vlin([box, dark(box, 0.3)], cy, cy + s), line=ow * 0.6, shade=0.3)
    a.fill(Inter(bx, RRect(cx - 0.18 * s, cy - s, cx + 0.18 * s, cy + s, 0)), vlin([rib, dark(rib, 0.2)], cy, cy + s))
    a.part(lid, vlin([light(box, 0.3), box], cy - 0.45 * s, cy), line=ow * 0.6)
    a.fill(Inter(lid, RRect(cx - 0.2 * s, cy - s, cx + 0.2 * s, cy + s, 0)), vlin([light(rib, 0.3), rib], cy - 0.45 * s, cy))
    a.fill(Circle(cx, cy - 0.47 * s, 0.16 * s), INK)
    a.fill(Circle(cx, cy - 0.47 * s, 0.11 * s), rib)
    a.gloss(a.mask(lid), 0.4)


def hourglass(a, cx, cy, s, ow=5):
    glass = Soft(Poly([(cx - 0.6 * s, cy - 0.8 * s), (cx + 0.6 * s, cy - 0.8 * s), (cx + 0.1 * s, cy), (cx + 0.6 * s, cy + 0.8 * s), (cx - 0.6 * s, cy + 0.8 * s), (cx - 0.1 * s, cy)]), 0.12 * s)
    top = RRect(cx - 0.8 * s, cy - 1.0 * s, cx + 0.8 * s, cy - 0.78 * s, 0.08 * s)
    bot = RRect(cx - 0.8 * s, cy + 0.78 * s, cx + 0.8 * s, cy + 1.0 * s, 0.08 * s)
    a.base([glass, top, bot], ow)
    a.fill(glass, (200, 236, 255))
    sand1 = Inter(glass, Poly([(cx - s, cy - 0.35 * s), (cx + s, cy - 0.35 * s), (cx, cy + 0.05 * s)]))
    sand2 = Inter(glass, Poly([(cx, cy + 0.3 * s), (cx + s, cy + 0.9 * s), (cx - s, cy + 0.9 * s)]))
    a.fill(sand1, vlin([(255, 220, 110), (240, 160, 40)], cy - 0.4 * s, cy))
    a.fill(sand2, vlin([(255, 220, 110), (240, 160, 40)], cy + 0.3 * s, cy + 0.9 * s))
    a.fill(Stroke([(cx, cy - 0.05 * s), (cx, cy + 0.5 * s)], 0.06 * s), (240, 170, 50))
    a.fill(Stroke([(cx - 0.35 * s, cy - 0.6 * s), (cx - 0.12 * s, cy - 0.25 * s)], 0.08 * s), WHITE, a=0.8)
    a.part(top, vlin([(190, 120, 70), (120, 66, 30)], cy - s, cy - 0.78 * s), line=ow * 0.5)
    a.part(bot, vlin([(190, 120, 70), (120, 66, 30)], cy + 0.78 * s, cy + s), line=ow * 0.5)


def orb_badge(a, cx, cy, r, col, ow=5):
    """Round glossy backing disc."""
    c = Circle(cx, cy, r)
    a.base(c, ow)
    a.fill(c, Rad([light(col, 0.45), col, dark(col, 0.35)], (cx - r * 0.3, cy - r * 0.4), r * 1.5))
    a.inner(a.mask(c), 0, -r * 0.1, (10, 0, 40), 0.35)
    return c


# ----------------------------------------------------------------------------------------
# UI
# ----------------------------------------------------------------------------------------


def make_button(face, lip, edge, name):
    a = Art(360, 120)
    outer = RRect(6, 6, 354, 112, 34)
    a.shadow(outer, 0, 3, 3, 0.35)
    a.fill(outer, edge)
    a.fill(RRect(10, 10, 350, 108, 30), lip)
    body = RRect(10, 10, 350, 98, 30)
    a.fill(body, vlin([light(face, 0.35), face, mix(face, lip, 0.35)], 10, 98))
    a.fill(RRect(22, 15, 338, 50, 18), vlin([alpha(WHITE, 180), alpha(WHITE, 40)], 15, 50))
    save(a.image(), "Pic/UI/" + name)


def make_ui():
    print("UI")
    make_button((250, 250, 252), (196, 198, 210), (96, 96, 116), "Button")
    make_button((110, 220, 80), (40, 150, 50), (24, 80, 40), "ButtonGreen")
    make_button((255, 176, 50), (226, 110, 20), (120, 54, 20), "ButtonOrange")
    make_button((80, 170, 255), (40, 100, 220), (26, 44, 120), "ButtonBlue")
    make_button((255, 96, 100), (206, 40, 60), (110, 20, 40), "ButtonRed")

    a = Art(600, 600)
    outer = RRect(10, 8, 590, 586, 50)
    a.shadow(outer, 0, 6, 6, 0.35)
    a.fill(outer, (150, 100, 60))
    a.fill(RRect(14, 12, 586, 582, 46), vlin([(255, 226, 160), (236, 176, 100)], 12, 582))
    a.fill(RRect(26, 24, 574, 570, 36), (190, 130, 80))
    a.fill(RRect(28, 26, 572, 568, 34), vlin([(255, 252, 240), (252, 240, 216)], 26, 568))
    a.fill(RRect(40, 34, 560, 60, 13), WHITE, a=0.5)
    save(a.image(), "Pic/UI/Panel")

    a = Art(600, 600)
    outer = RRect(8, 8, 592, 592, 48)
    a.glow(outer, 4, (120, 170, 255), 0.5)
    a.fill(outer, (130, 170, 255, 235))
    a.fill(RRect(13, 13, 587, 587, 43), vlin([(30, 36, 84, 228), (16, 18, 52, 228)], 13, 587))
    a.fill(RRect(24, 22, 576, 44, 11), (255, 255, 255, 28))
    save(a.image(), "Pic/UI/PanelDark")

    a = Art(400, 40)
    a.shadow(RRect(2, 3, 398, 38, 17), 0, 1, 1.5, 0.3)
    a.fill(RRect(2, 2, 398, 37, 17), INK)
    a.fill(RRect(5, 5, 395, 34, 14), vlin([(20, 16, 44), (56, 50, 96)], 5, 34))
    save(a.image(), "Pic/UI/Bar")

    a = Art(400, 40)
    f = RRect(5, 5, 395, 34, 14)
    a.fill(f, vlin([(255, 244, 150), (255, 200, 40), (245, 140, 20)], 5, 34))
    a.fill(RRect(14, 8, 386, 16, 4), WHITE, a=0.55)
    save(a.image(), "Pic/UI/BarFill")

    a = Art(500, 200)
    c = RRect(6, 5, 494, 190, 32)
    a.shadow(c, 0, 4, 4, 0.3)
    a.fill(c, (120, 110, 190))
    a.fill(RRect(10, 9, 490, 186, 28), vlin([(255, 255, 255), (234, 236, 252)], 9, 186))
    a.fill(RRect(18, 14, 482, 40, 12), WHITE, a=0.6)
    save(a.image(), "Pic/UI/Cell")

    # Lock
    a = Art(128, 128)
    shack = Stroke(catmull([(38, 66), (38, 40), (64, 20), (90, 40), (90, 66)], 8, closed=False), 14)
    body = RRect(24, 58, 104, 116, 14)
    a.base([shack, body], 5)
    a.fill(shack, Lin([(230, 234, 246), (150, 156, 180)], (30, 0), (100, 0)))
    a.fill(Stroke(catmull([(35, 56), (35, 40), (50, 26)], 6, closed=False), 4), WHITE, a=0.7)
    a.part(body, vlin(GOLD, 58, 116), shade=0.35, gloss=0.45)
    a.fill(Circle(64, 82, 9), INK)
    a.fill(Poly([(59, 84), (69, 84), (72, 102), (56, 102)]), INK)
    save(a.image(), "Pic/UI/Lock")

    # Check
    a = Art(96, 96)
    tick = Stroke([(20, 50), (40, 70), (78, 24)], 17)
    a.base(tick, 5)
    a.fill(tick, vlin([(160, 255, 120), (60, 190, 60)], 20, 76))
    a.fill(Stroke([(24, 48), (38, 61)], 4), WHITE, a=0.6)
    save(a.image(), "Pic/UI/Check")

    # Close
    a = Art(96, 96)
    c = orb_badge(a, 48, 46, 38, (255, 80, 90))
    a.gloss(a.mask(c), 0.45)
    x = Union([Stroke([(33, 31), (63, 61)], 12), Stroke([(63, 31), (33, 61)], 12)])
    a.fill(x, INK, g=2.5)
    a.fill(x, WHITE)
    save(a.image(), "Pic/UI/Close")

    a = Art(96, 96)
    soul(a, 48, 50, 36, 4)
    save(a.image(), "Pic/UI/Soul")

    a = Art(96, 96)
    star_icon(a, 48, 48, 38, 4)
    save(a.image(), "Pic/UI/Star")

    a = Art(96, 96)
    coin(a, 48, 46, 38, 4)
    save(a.image(), "Pic/UI/Coin")

    a = Art(256, 256)
    c = Circle(128, 126, 108)
    a.glow(c, 10, (140, 190, 255), 0.5)
    a.fill(c, (16, 20, 56, 200))
    a.fill(Minus(c, Circle(128, 126, 98)), (150, 196, 255, 255))
    bars = [RRect(88, 76, 116, 176, 10), RRect(140, 76, 168, 176, 10)]
    a.fill(bars, INK, g=5)
    a.fill(bars, vlin([(255, 255, 255), (200, 220, 255)], 76, 176))
    save(a.image(), "Pic/UI/Pause")

    a = Art(64, 64)
    ar = Soft(Poly([(12, 24), (34, 24), (34, 10), (56, 32), (34, 54), (34, 40), (12, 40)]), 2)
    a.base(ar, 4)
    a.fill(ar, vlin([(255, 236, 110), (255, 160, 30)], 10, 54))
    a.gloss(a.mask(ar), 0.4)
    save(a.image(), "Pic/UI/Arrow")

    for name, col, plus in (("Plus", (110, 220, 80), True), ("Minus", (255, 110, 100), False)):
        a = Art(64, 64)
        c = orb_badge(a, 32, 31, 26, col, 4)
        a.gloss(a.mask(c), 0.45)
        sym = [Stroke([(19, 31), (45, 31)], 9)]
        if plus:
            sym.append(Stroke([(32, 18), (32, 44)], 9))
        a.fill(sym, INK, g=2)
        a.fill(sym, WHITE)
        save(a.image(), "Pic/UI/" + name)

    a = Art(128, 128)
    crown(a, 64, 70, 96, 70, 5)
    save(a.image(), "Pic/UI/Crown")

    a = Art(128, 128)
    gift(a, 64, 66, 46, 5)
    save(a.image(), "Pic/UI/Gift")

    a = Art(128, 128)
    cup = Poly([(26, 16), (102, 16), (101, 40)] + [(64 + 37 * math.cos(math.pi * t / 10), 40 + 42 * math.sin(math.pi * t / 10)) for t in range(0, 11)])
    handles = Union([Stroke(catmull([(30, 30), (12, 32), (16, 54), (38, 64)], 6, closed=False), 8), Stroke(catmull([(98, 30), (116, 32), (112, 54), (90, 64)], 6, closed=False), 8)])
    stem = Poly([(58, 80), (70, 80), (74, 98), (54, 98)])
    foot = RRect(36, 96, 92, 116, 6)
    a.base([cup, handles, stem, foot], 5)
    a.fill(handles, vlin(GOLD, 20, 70))
    a.part(stem, vlin([GOLD[1], GOLD[2]], 80, 100))
    a.part(foot, vlin([(170, 90, 50), (110, 50, 30)], 96, 116), line=3)
    a.part(cup, Lin([GOLD[0], GOLD[1], GOLD[2]], (30, 0), (100, 0)), line=3, shade=0.3, gloss=0.45)
    star_icon(a, 64, 46, 16, 2, [(255, 255, 255), (255, 240, 160), (255, 200, 60)])
    save(a.image(), "Pic/UI/Trophy")

    a = Art(128, 128)
    teeth = []
    for i in range(8):
        ang = i * 45
        teeth.append(Poly(rotate_pts([(56, 8), (72, 8), (76, 30), (52, 30)], 64, 64, ang)))
    gear = Soft(Union(teeth + [Circle(64, 64, 42)]), 2) - Circle(64, 64, 16)
    a.base(gear, 5)
    a.fill(gear, Lin([(220, 228, 244), (140, 150, 180)], (20, 20), (108, 108)))
    a.inner(a.mask(gear), 0, -4, (20, 20, 60), 0.35)
    a.fill(Minus(Circle(64, 64, 30), Circle(64, 64, 24)), (110, 120, 150), a=0.6)
    a.gloss(a.mask(gear), 0.35)
    save(a.image(), "Pic/UI/Gear")



# ----------------------------------------------------------------------------------------
# Blocks, items, debris (tintable pieces are drawn white/grey)
# ----------------------------------------------------------------------------------------

GREY_INK = (58, 58, 70)
BODY_W = [(255, 255, 255), (244, 244, 248), (206, 206, 216)]


def block_body(a, x0, y0, x1, y1, r, ow=5):
    body = RRect(x0, y0, x1, y1, r)
    a.shadow(body, 0, 4, 4, 0.3, g=ow)
    a.fill(body, GREY_INK, g=ow)
    m = a.fill(body, vlin(BODY_W, y0, y1))
    a.inner(m, 0, -8, (60, 60, 80), 0.35)
    a.inner(m, 0, 5, (255, 255, 255), 0.6)
    a.fill(RRect(x0 + r * 0.6, y0 + 6, x1 - r * 0.6, y0 + 22, 8), WHITE, a=0.8)
    return m


def eye(a, cx, cy, rx, ry, col=(34, 34, 46), look=(0, 0)):
    a.fill(ell(cx, cy, rx, ry), col)
    a.fill(ell(cx + look[0] - rx * 0.3, cy + look[1] - ry * 0.35, rx * 0.38, ry * 0.32), WHITE)
    a.fill(Circle(cx + look[0] + rx * 0.35, cy + look[1] + ry * 0.35, rx * 0.16), WHITE, a=0.9)


def make_blocks():
    print("Blocks")
    # 1: cute minion face
    a = Art(190, 130)
    block_body(a, 10, 8, 180, 118, 30)
    eye(a, 68, 60, 13, 17)
    eye(a, 122, 60, 13, 17)
    a.fill(ell(46, 84, 12, 7), (200, 200, 212), a=0.8)
    a.fill(ell(144, 84, 12, 7), (200, 200, 212), a=0.8)
    a.fill(Stroke(catmull([(84, 84), (95, 92), (106, 84)], 6, closed=False), 5), (34, 34, 46))
    save(a.image(), "Pic/Block/1")

    # 2: crystal block with facets
    a = Art(190, 130)
    gem = Poly([(40, 8), (150, 8), (182, 40), (182, 90), (150, 120), (40, 120), (8, 90), (8, 40)])
    gem = Soft(gem, 3)
    a.shadow(gem, 0, 4, 4, 0.3, g=5)
    a.fill(gem, GREY_INK, g=5)
    a.fill(gem, (226, 226, 234))
    facets = [
        ([(40, 8), (150, 8), (130, 34), (60, 34)], (255, 255, 255)),
        ([(150, 8), (182, 40), (156, 50), (130, 34)], (238, 238, 244)),
        ([(182, 40), (182, 90), (156, 80), (156, 50)], (210, 210, 222)),
        ([(182, 90), (150, 120), (130, 96), (156, 80)], (182, 182, 196)),
        ([(150, 120), (40, 120), (60, 96), (130, 96)], (170, 170, 186)),
        ([(40, 120), (8, 90), (34, 80), (60, 96)], (192, 192, 206)),
        ([(8, 90), (8, 40), (34, 50), (34, 80)], (236, 236, 242)),
        ([(8, 40), (40, 8), (60, 34), (34, 50)], (255, 255, 255)),
        ([(60, 34), (130, 34), (156, 50), (156, 80), (130, 96), (60, 96), (34, 80), (34, 50)], (246, 246, 250)),
    ]
    for pts, c in facets:
        a.fill(Inter(Poly(pts), gem), c)
    for pts, c in facets[:-1]:
        a.fill(Inter(Stroke(pts[1:3], 1.5), gem), (150, 150, 170), a=0.7)
    a.fill(Inter(Stroke([(60, 34), (130, 34), (156, 50), (156, 80), (130, 96), (60, 96), (34, 80), (34, 50), (60, 34)], 2), gem), (160, 160, 180), a=0.8)
    eye(a, 74, 64, 10, 13)
    eye(a, 116, 64, 10, 13)
    a.fill(Stroke(catmull([(88, 84), (95, 89), (102, 84)], 6, closed=False), 4), (34, 34, 46))
    a.spark(58, 22, 9)
    save(a.image(), "Pic/Block/2")

    # 3: one-eyed minion
    a = Art(190, 130)
    block_body(a, 10, 8, 180, 118, 30)
    a.fill(Circle(95, 58, 28), (34, 34, 46), g=0)
    a.fill(Circle(95, 58, 24), WHITE)
    eye(a, 100, 60, 13, 14)
    a.fill(Stroke([(62, 26), (80, 32)], 6), (34, 34, 46))
    a.fill(Stroke([(128, 26), (110, 32)], 6), (34, 34, 46))
    a.fill(RRect(80, 92, 110, 100, 4), (34, 34, 46))
    a.fill(Poly([(86, 97), (92, 97), (89, 104)]), WHITE)
    a.fill(Poly([(98, 97), (104, 97), (101, 104)]), WHITE)
    save(a.image(), "Pic/Block/3")

    # Super: spiky crowned block with a stern face
    a = Art(190, 130)
    spikes = Soft(Poly([(24, 60), (30, 6), (62, 40), (95, 0), (128, 40), (160, 6), (166, 60)]), 2)
    side = [Soft(Poly([(16, 66), (2, 86), (16, 104)]), 1.5), Soft(Poly([(174, 66), (188, 86), (174, 104)]), 1.5)]
    body = RRect(14, 44, 176, 122, 24)
    a.shadow([spikes, body] + side, 0, 4, 4, 0.3, g=5)
    a.fill([spikes, body] + side, GREY_INK, g=5)
    a.fill(spikes, vlin([(255, 255, 255), (224, 224, 232), (186, 186, 200)], 0, 60))
    for s_ in side:
        a.fill(s_, (214, 214, 224))
    a.fill(body, GREY_INK, g=3)
    m = a.fill(body, vlin(BODY_W, 44, 122))
    a.inner(m, 0, -8, (60, 60, 80), 0.35)
    a.fill(RRect(36, 50, 154, 62, 6), WHITE, a=0.8)
    for cx, cy in ((32, 12), (95, 8), (158, 12)):
        a.fill(Circle(cx, cy, 6), GREY_INK)
        a.fill(Circle(cx, cy, 4), WHITE)
    gem = Poly([(95, 22), (106, 33), (95, 44), (84, 33)])
    a.fill(gem, GREY_INK, g=2.5)
    a.fill(gem, vlin([(255, 255, 255), (170, 170, 186)], 22, 44))
    eye(a, 70, 86, 12, 14)
    eye(a, 120, 86, 12, 14)
    a.fill(Stroke([(54, 68), (82, 76)], 6), (34, 34, 46))
    a.fill(Stroke([(136, 68), (108, 76)], 6), (34, 34, 46))
    a.fill(Stroke(catmull([(84, 110), (95, 104), (106, 110)], 6, closed=False), 5), (34, 34, 46))
    save(a.image(), "Pic/Block/Super")

    a = Art(190, 20)
    bar = RRect(2, 2, 188, 18, 8)
    a.fill(bar, (120, 120, 136))
    a.fill(RRect(3.5, 3.5, 186.5, 16.5, 6.5), vlin([(255, 255, 255), (240, 240, 244), (206, 206, 216)], 3, 17))
    a.fill(RRect(8, 5, 182, 8, 2), WHITE, a=0.9)
    save(a.image(), "Pic/Block/Bar")

    a = Art(24, 24)
    sh = Soft(Poly([(4, 7), (17, 2), (22, 15), (9, 22)]), 1)
    a.fill(sh, (110, 110, 124), g=1.3)
    a.fill(sh, Lin([(255, 255, 255), (236, 236, 242), (184, 184, 198)], (4, 2), (22, 22)))
    a.fill(Poly([(7, 8), (16, 5), (12, 11)]), WHITE, a=0.9)
    save(a.image(), "Pic/Piece")


def item_orb(cx, cy, r, col, icon):
    a = Art(120, 120)
    c = Circle(cx, cy, r)
    a.glow(c, 8, col, 0.9, g=2)
    a.base(c, 4.5)
    a.fill(c, Rad([light(col, 0.6), col, dark(col, 0.45)], (cx - r * 0.25, cy - r * 0.35), r * 1.45))
    a.fill(Minus(Circle(cx, cy, r - 3), Circle(cx, cy, r - 6)), WHITE, a=0.35)
    icon(a)
    a.fill(ell(cx - r * 0.3, cy - r * 0.55, r * 0.38, r * 0.18), WHITE, a=0.55)
    a.spark(cx + r * 0.62, cy - r * 0.62, 8)
    return a


def make_items():
    print("Items")

    def bolt(a):
        b = Soft(Poly(bolt_pts(60, 62, 31)), 1)
        a.fill(b, INK, g=4)
        a.fill(b, vlin([(255, 255, 220), (255, 230, 60), (255, 160, 20)], 30, 94))
        a.fill(Stroke([(66, 38), (50, 60)], 3), WHITE, a=0.8)

    save(item_orb(60, 60, 44, (255, 196, 30), bolt).image(), "Pic/Item/1")

    def blade(a):
        fl = Poly(catmull([(60, 20), (76, 44), (84, 66), (72, 92), (60, 96), (46, 92), (36, 68), (44, 44)], 6))
        a.fill(fl, (255, 200, 60), a=0.85)
        a.fill(Poly(catmull([(60, 42), (70, 60), (70, 80), (60, 88), (50, 80), (50, 60)], 6)), (255, 250, 190), a=0.9)
        sword(a, 60, 60, 30, 0, 3)

    save(item_orb(60, 60, 44, (250, 70, 70), blade).image(), "Pic/Item/2")

    def triple(a):
        arrows = []
        for dx, dy in ((-20, 8), (0, -4), (20, 8)):
            arrows.append(Soft(Poly(arrow_up_pts(60 + dx, 62 + dy, 20)), 1))
        a.fill(arrows, INK, g=3.5)
        for ar in arrows:
            a.fill(ar, vlin([(255, 255, 255), (190, 250, 255)], 36, 86))

    save(item_orb(60, 60, 44, (40, 200, 240), triple).image(), "Pic/Item/3")


# ----------------------------------------------------------------------------------------
# Sounds
# ----------------------------------------------------------------------------------------

RATE = 44100


def env(t, dur, attack=0.003, release=0.01):
    if t < attack:
        return t / attack
    if t > dur - release:
        return max(0.0, (dur - t) / release)
    return 1.0


def write_wav(name, samples, peak_db=-6.0):
    peak = max(1e-9, max(abs(v) for v in samples))
    gain = 10 ** (peak_db / 20) / peak
    path = os.path.join(SOUND, name + ".wav")
    os.makedirs(SOUND, exist_ok=True)
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", int(max(-32767, min(32767, round(v * gain * 32767))))) for v in samples))
    print("  %-28s %7d bytes" % ("Sound/" + name + ".wav", os.path.getsize(path)))


def synth(dur, fn):
    n = int(dur * RATE)
    return [fn(i / RATE) * env(i / RATE, dur) for i in range(n)]


def tone(freq_fn, dur, shape=lambda ph: math.sin(ph)):
    """Oscillator whose frequency may vary in time (phase accumulated)."""
    out, ph = [], 0.0
    for i in range(int(dur * RATE)):
        t = i / RATE
        ph += 2 * math.pi * freq_fn(t) / RATE
        out.append(shape(ph))
    return out


def lowpass(xs, a):
    out, y = [], 0.0
    for x in xs:
        y += a * (x - y)
        out.append(y)
    return out


def fade(xs, fin=0.002, fout=0.01):
    n = len(xs)
    a, b = int(fin * RATE), int(fout * RATE)
    return [v * min(1.0, i / a if a else 1.0, (n - 1 - i) / b if b else 1.0) for i, v in enumerate(xs)]


def note_hz(n):
    return 440.0 * 2 ** ((n - 69) / 12)


def bell(freq, dur, decay):
    return synth(dur, lambda t: math.exp(-t * decay) * (math.sin(2 * math.pi * freq * t) + 0.4 * math.sin(2 * math.pi * freq * 2.01 * t) * math.exp(-t * decay) + 0.15 * math.sin(2 * math.pi * freq * 3.0 * t)))


def soft_square(ph):
    return math.tanh(2.5 * math.sin(ph)) * 0.8


def place(buf, xs, at, gain=1.0):
    i0 = int(at * RATE)
    need = i0 + len(xs)
    if len(buf) < need:
        buf.extend([0.0] * (need - len(buf)))
    for i, v in enumerate(xs):
        buf[i0 + i] += v * gain


# ----------------------------------------------------------------------------------------
# Music: two seamless loops (mono, 22.05 kHz), the menu's calm and the run's driving one
# ----------------------------------------------------------------------------------------

MUSIC_RATE = 22050


def write_loop(name, buf, peak_db=-3.0):
    peak = max(1e-9, max(abs(v) for v in buf))
    gain = 10 ** (peak_db / 20) / peak
    path = os.path.join(SOUND, "Music", name + ".wav")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(MUSIC_RATE)
        w.writeframes(b"".join(struct.pack("<h", int(round(v * gain * 32767))) for v in buf))
    print("  %-28s %7d bytes" % ("Sound/Music/" + name + ".wav", os.path.getsize(path)))


def loop_note(buf, freq, at, dur, decay, shape, level):
    """Adds a note to the loop; what runs past the end wraps round to the start."""
    n, i0, two_pi_f = len(buf), int(at * MUSIC_RATE), 2 * math.pi * freq / MUSIC_RATE
    length = int(dur * MUSIC_RATE)
    attack = max(1, int(0.004 * MUSIC_RATE))
    for i in range(length):
        e = math.exp(-i / MUSIC_RATE * decay) * min(1.0, i / attack, (length - i) / attack)
        buf[(i0 + i) % n] += level * e * shape(two_pi_f * i)


def loop_noise(buf, rnd, at, dur, decay, level, smooth):
    n, i0, y = len(buf), int(at * MUSIC_RATE), 0.0
    for i in range(int(dur * MUSIC_RATE)):
        y += smooth * (rnd.uniform(-1, 1) - y)
        buf[(i0 + i) % n] += level * y * math.exp(-i / MUSIC_RATE * decay)


def make_music():
    print("Music")
    sine = math.sin
    warm = lambda ph: math.sin(ph) + 0.3 * math.sin(2 * ph) + 0.1 * math.sin(3 * ph)
    pluck = lambda ph: math.tanh(2.0 * math.sin(ph))

    # Menu: 90 BPM, eight bars of a calm I-vi-IV-V in C, pads, soft bass and a bell arpeggio
    beat = 60.0 / 90
    chords = [(60, 64, 67), (57, 60, 64), (53, 57, 60), (55, 59, 62)] * 2
    buf = [0.0] * int(len(chords) * 4 * beat * MUSIC_RATE)
    for bar, ch in enumerate(chords):
        t0 = bar * 4 * beat
        for n in ch:
            loop_note(buf, note_hz(n), t0, 4 * beat, 0.6, warm, 0.12)
        loop_note(buf, note_hz(ch[0] - 24), t0, 2 * beat, 1.5, warm, 0.35)
        loop_note(buf, note_hz(ch[0] - 24), t0 + 2 * beat, 2 * beat, 1.5, warm, 0.3)
        for k in range(8):
            n = ch[k % 3] + (12 if k >= 3 else 0) + (12 if k == 7 else 0)
            loop_note(buf, note_hz(n + 12), t0 + k * beat / 2, 0.9, 5.0, sine, 0.16)
    write_loop("Menu", lowpass(buf, 0.5))

    # Run: 132 BPM, twelve bars in A minor, a pulsing bass, plucked chords, a kick and hats
    rnd = random.Random(11)
    beat = 60.0 / 132
    roots = [57, 57, 53, 53, 48, 48, 55, 55, 57, 53, 55, 52]
    buf = [0.0] * int(len(roots) * 4 * beat * MUSIC_RATE)
    for bar, r in enumerate(roots):
        t0 = bar * 4 * beat
        minor = r in (57, 52)
        third = 3 if minor else 4
        for k in range(8):
            loop_note(buf, note_hz(r - 24 + (12 if k % 2 else 0)), t0 + k * beat / 2, beat / 2, 6, warm, 0.3)
        for k in (0, 3, 6):
            for n in (r, r + third, r + 7):
                loop_note(buf, note_hz(n + 12), t0 + k * beat / 2, beat, 7, pluck, 0.07)
        for k in range(4):
            loop_note(buf, 55.0, t0 + k * beat, 0.18, 22, lambda ph: math.sin(ph * (1 + 2 * math.exp(-ph / 30))), 0.5)
            loop_noise(buf, rnd, t0 + k * beat + beat / 2, 0.06, 60, 0.12, 0.9)
        lead = [r + 12 + d for d in (0, 7, third + 12, 7)]
        for k, n in enumerate(lead):
            loop_note(buf, note_hz(n), t0 + k * beat, beat * 0.9, 3, sine, 0.1)
    write_loop("Run", lowpass(buf, 0.6))


def make_sounds():
    print("Sounds")
    rnd = random.Random(7)

    # Hit: a soft, short pop (falling pitch, fast decay)
    d = 0.06
    body = tone(lambda t: 320 + 700 * math.exp(-t * 90), d)
    click = lowpass([rnd.uniform(-1, 1) for _ in range(int(d * RATE))], 0.35)
    hit = [(body[i] * math.exp(-i / RATE * 55) + 0.35 * click[i] * math.exp(-i / RATE * 300)) for i in range(len(body))]
    write_wav("Hit", fade(hit, 0.001, 0.012))

    # Break: filtered noise burst, a low thump and a few glassy tinkles
    d = 0.22
    nz = lowpass([rnd.uniform(-1, 1) for _ in range(int(d * RATE))], 0.25)
    thump = tone(lambda t: 60 + 160 * math.exp(-t * 30), d)
    br = [nz[i] * math.exp(-i / RATE * 20) * 0.8 + thump[i] * math.exp(-i / RATE * 22) for i in range(len(nz))]
    for k, (f, at) in enumerate(((2637, 0.01), (3520, 0.04), (3136, 0.07))):
        place(br, bell(f, 0.12, 40), at, 0.18)
    write_wav("Break", fade(br[: int(d * RATE)], 0.001, 0.03))

    # Click: a crisp tick
    d = 0.05
    ck = tone(lambda t: 1800 - 600 * t / d, d)
    ck = [ck[i] * math.exp(-i / RATE * 120) + 0.3 * math.sin(2 * math.pi * 3600 * i / RATE) * math.exp(-i / RATE * 250) for i in range(len(ck))]
    write_wav("Click", fade(ck, 0.0005, 0.01))

    # Item: rising four-note chime
    it = []
    for k, n in enumerate((84, 88, 91, 96)):
        place(it, bell(note_hz(n), 0.35, 9), k * 0.06, 1.0)
    write_wav("Item", fade(it, 0.002, 0.05))

    # Stage: a short bright fanfare ending on a held chord
    st = []
    seq = [(72, 0.0, 0.12), (76, 0.12, 0.12), (79, 0.24, 0.12), (84, 0.36, 0.64)]
    for n, at, du in seq:
        f = note_hz(n)
        voice = tone(lambda t, f=f: f * (1 + 0.006 * math.sin(2 * math.pi * 6 * t) * min(1, t * 4)), du)
        sq = tone(lambda t, f=f: f, du, soft_square)
        place(st, [0.5 * voice[i] + 0.35 * sq[i] * math.exp(-i / RATE * 2) for i in range(len(voice))], at)
    for n in (72, 76, 79):
        place(st, [v * 0.35 for v in tone(lambda t, f=note_hz(n): f, 0.64, soft_square)], 0.36)
    for n, at in ((96, 0.36), (100, 0.42), (103, 0.48)):
        place(st, bell(note_hz(n), 0.4, 8), at, 0.25)
    st = [v * (1.0 if i < int(0.6 * RATE) else math.exp(-(i / RATE - 0.6) * 5)) for i, v in enumerate(st)]
    write_wav("Stage", fade(st, 0.002, 0.08))

    # Lose: four descending notes, the last sliding down
    lo = []
    for k, n in enumerate((67, 66, 65)):
        place(lo, tone(lambda t, f=note_hz(n): f, 0.24, soft_square), k * 0.22, 0.8)
    last = tone(lambda t: note_hz(64) * (1 - 0.12 * min(1, t / 0.4)) * (1 + 0.01 * math.sin(2 * math.pi * 5 * t)), 0.4, soft_square)
    place(lo, last, 0.66, 0.8)
    lo = lowpass(lo, 0.18)
    lo = [v * (1.0 if i < int(0.8 * RATE) else math.exp(-(i / RATE - 0.8) * 12)) for i, v in enumerate(lo)]
    write_wav("Lose", fade(lo, 0.003, 0.05))

    # Coin: two-note bling
    co = []
    place(co, [v * math.exp(-i / RATE * 14) for i, v in enumerate(tone(lambda t: note_hz(83), 0.07, soft_square))], 0.0, 0.7)
    place(co, [v * math.exp(-i / RATE * 9) for i, v in enumerate(tone(lambda t: note_hz(88), 0.26, soft_square))], 0.07, 0.7)
    co = [c + 0.25 * b for c, b in zip(co, bell(note_hz(100), len(co) / RATE, 12) + [0.0] * len(co))]
    write_wav("Coin", fade(lowpass(co, 0.5), 0.001, 0.03))



# ----------------------------------------------------------------------------------------
# Robots (facing up; also shown small as the projectile)
# ----------------------------------------------------------------------------------------

RB_OW = 8


def flame(a, cx, y, w, h, cols=((255, 255, 220), (255, 200, 60), (255, 90, 40))):
    f = Poly(catmull([(cx - w / 2, y), (cx + w / 2, y), (cx + w * 0.3, y + h * 0.5), (cx, y + h), (cx - w * 0.3, y + h * 0.5)], 8))
    a.glow(f, w * 0.35, cols[1], 0.8)
    a.fill(f, INK, g=RB_OW * 0.6)
    a.fill(f, vlin(list(cols), y, y + h))


def shiny(col):
    return [light(col, 0.45), col, dark(col, 0.3)]


def body_paint(col, x0, x1):
    return Lin([light(col, 0.5), col, dark(col, 0.35)], (x0, 0), (x1, 0))


def visor(a, cx, cy, w, h, glow=(120, 240, 255)):
    v = RRect(cx - w / 2, cy - h / 2, cx + w / 2, cy + h / 2, h / 2)
    a.fill(v, INK, g=3)
    a.fill(v, vlin([(30, 40, 80), (14, 18, 44)], cy - h / 2, cy + h / 2))
    for sx in (-1, 1):
        e = ell(cx + sx * w * 0.22, cy, h * 0.2, h * 0.28)
        a.glow(e, 4, glow, 0.9)
        a.fill(e, light(glow, 0.5))
    a.fill(RRect(cx - w * 0.4, cy - h * 0.38, cx + w * 0.1, cy - h * 0.22, 2), WHITE, a=0.35)


def robot(i):
    a = Art(256, 256)
    C = [BLUE, RED, YELLOW, GREEN, PURPLE, ORANGE, CYAN, PINK, (255, 200, 40), TEAL, (110, 110, 240), (220, 40, 70)][i - 1]
    if i == 1:  # round drone with side fins and a big eye
        flame(a, 128, 188, 40, 54)
        fins = [Soft(Poly([(64, 120), (20, 168), (26, 188), (80, 164)]), 4), Soft(Poly([(192, 120), (236, 168), (230, 188), (176, 164)]), 4)]
        ant = Stroke([(128, 60), (128, 26)], 8)
        tip = Circle(128, 24, 12)
        body = Circle(128, 128, 70)
        a.base(fins + [ant, tip, body], RB_OW)
        for f in fins:
            a.part(f, vlin([light(C, 0.3), dark(C, 0.3)], 120, 188))
        a.fill(ant, (200, 210, 230))
        a.part(tip, Rad(shiny(YELLOW), (124, 20), 14), line=4)
        a.part(body, Rad([light(C, 0.6), C, dark(C, 0.4)], (108, 100), 96), shade=0.3, gloss=0.35)
        a.fill(Circle(128, 124, 38), INK)
        a.fill(Circle(128, 124, 32), Rad([(255, 255, 255), (200, 230, 255)], (120, 116), 36))
        a.fill(Circle(128, 124, 18), vlin([(60, 140, 255), (20, 40, 120)], 106, 142))
        a.fill(Circle(121, 117, 7), WHITE)
    elif i == 2:  # rocket bot with nose cone, fins and porthole
        flame(a, 128, 196, 46, 56)
        fins = [Soft(Poly([(92, 140), (52, 196), (56, 214), (96, 196)]), 4), Soft(Poly([(164, 140), (204, 196), (200, 214), (160, 196)]), 4)]
        body = Poly(catmull([(128, 18), (160, 60), (170, 120), (164, 200), (92, 200), (86, 120), (96, 60)], 8))
        a.base(fins + [body, RRect(100, 190, 156, 212, 8)], RB_OW)
        for f in fins:
            a.part(f, vlin([light(C, 0.2), dark(C, 0.3)], 140, 214))
        a.part(RRect(100, 190, 156, 212, 8), vlin([(200, 206, 220), (120, 126, 150)], 190, 212))
        a.part(body, body_paint((244, 244, 252), 86, 170), shade=0.25)
        a.fill(Inter(body, Poly([(60, 0), (196, 0), (196, 62), (60, 62)])), body_paint(C, 86, 170))
        a.fill(Inter(body, Stroke([(60, 64), (196, 64)], 6)), INK)
        a.fill(Circle(128, 116, 28), INK)
        a.fill(Circle(128, 116, 22), Rad([(200, 250, 255), (70, 170, 255), (30, 60, 160)], (120, 108), 28))
        a.fill(Circle(120, 108, 7), WHITE, a=0.9)
        a.fill(Inter(body, Stroke([(60, 168), (196, 168)], 14)), body_paint(C, 86, 170))
        a.gloss(a.mask(body), 0.35)
    elif i == 3:  # delta-wing jet bot
        flame(a, 104, 196, 22, 40)
        flame(a, 152, 196, 22, 40)
        wing = Soft(Poly([(128, 14), (150, 80), (238, 176), (232, 200), (150, 186), (106, 186), (24, 200), (18, 176), (106, 80)]), 4)
        a.base(wing, RB_OW)
        a.part(wing, body_paint(C, 18, 238), shade=0.3)
        a.fill(Inter(wing, Poly([(0, 160), (256, 160), (256, 220), (0, 220)])), dark(C, 0.2))
        a.fill(Inter(wing, Union([Stroke([(40, 180), (100, 130)], 8), Stroke([(216, 180), (156, 130)], 8)])), WHITE, a=0.6)
        cockpit = ell(128, 100, 22, 44)
        a.part(cockpit, vlin([(200, 250, 255), (40, 120, 220)], 56, 144), line=5)
        a.fill(ell(121, 84, 6, 14), WHITE, a=0.8)
        a.gloss(a.mask(wing), 0.3)
    elif i == 4:  # square mech with shoulder cannons pointing up
        flame(a, 98, 200, 26, 38)
        flame(a, 158, 200, 26, 38)
        guns = [RRect(36, 40, 66, 130, 10), RRect(190, 40, 220, 130, 10)]
        shoulders = [Circle(58, 126, 30), Circle(198, 126, 30)]
        body = RRect(70, 76, 186, 204, 26)
        head = RRect(94, 40, 162, 90, 18)
        a.base(guns + shoulders + [body, head], RB_OW)
        for g_ in guns:
            a.part(g_, vlin([(190, 196, 214), (110, 116, 140)], 40, 130))
            a.fill(RRect(g_.b[0] + 6, 38, g_.b[2] - 6, 50, 4), INK)
        a.part(body, body_paint(C, 70, 186), shade=0.3)
        for sh in shoulders:
            a.part(sh, Rad(shiny(dark(C, 0.1)), (sh.cx - 8, sh.cy - 10), 34), line=5)
        a.fill(RRect(104, 140, 152, 180, 10), INK)
        a.fill(RRect(108, 144, 148, 176, 8), vlin([(255, 240, 120), (255, 160, 40)], 144, 176))
        a.part(head, body_paint(light(C, 0.2), 94, 162), line=5)
        visor(a, 128, 66, 52, 24)
        a.gloss(a.mask(body), 0.3)
    elif i == 5:  # saucer bot with a dome
        a.glow(ell(128, 200, 60, 16), 12, (180, 255, 200), 0.8)
        a.fill(Poly([(100, 176), (156, 176), (190, 236), (66, 236)]), (200, 255, 220), a=0.35)
        dome = ell(128, 104, 52, 56)
        disc = ell(128, 146, 108, 36)
        legs = [Stroke([(86, 160), (72, 194)], 10), Stroke([(170, 160), (184, 194)], 10)]
        a.base([dome, disc] + legs, RB_OW)
        for l_ in legs:
            a.fill(l_, (170, 170, 200))
        a.part(dome, Rad([(230, 255, 255, 255), (140, 220, 255, 255), (60, 120, 220, 255)], (110, 80), 70))
        a.fill(ell(128, 112, 30, 28), Rad(shiny(GREEN), (120, 100), 34))
        for sx in (-1, 1):
            eye(a, 128 + sx * 12, 108, 6, 9)
        a.fill(ell(106, 80, 12, 18), WHITE, a=0.6)
        a.part(disc, body_paint(C, 20, 236), line=5, shade=0.35)
        for k in range(5):
            x = 58 + k * 35
            a.fill(Circle(x, 148, 7), INK)
            a.glow(Circle(x, 148, 5), 4, (255, 240, 120), 0.8)
            a.fill(Circle(x, 148, 5), (255, 246, 160))
        a.gloss(a.mask(disc), 0.3)
    elif i == 6:  # bee drone with wings and stripes
        wings = [ell(62, 100, 48, 30), ell(194, 100, 48, 30)]
        ants = [Stroke(catmull([(110, 62), (100, 34), (84, 22)], 5, closed=False), 6), Stroke(catmull([(146, 62), (156, 34), (172, 22)], 5, closed=False), 6)]
        body = ell(128, 128, 52, 76)
        sting = Soft(Poly([(116, 196), (140, 196), (128, 226)]), 2)
        a.base(wings + ants + [Circle(84, 20, 9), Circle(172, 20, 9), body, sting], RB_OW)
        for w_ in wings:
            a.part(w_, Rad([(255, 255, 255, 255), (200, 240, 255, 255), (150, 200, 240, 255)], (w_.b[0] + 30, w_.b[1] + 14), 60))
        for an in ants:
            a.fill(an, INK)
        a.fill([Circle(84, 20, 9), Circle(172, 20, 9)], C)
        a.part(sting, (60, 50, 70))
        m = a.part(body, body_paint(C, 76, 180), shade=0.3)
        for y in (130, 162):
            a.fill(Inter(body, RRect(60, y - 9, 196, y + 9, 0)), (50, 40, 60))
        visor(a, 128, 88, 62, 30, (255, 230, 120))
        a.gloss(m, 0.3)
    elif i == 7:  # shark ship
        flame(a, 128, 204, 34, 44)
        body = Poly(catmull([(128, 10), (158, 70), (170, 140), (156, 206), (100, 206), (86, 140), (98, 70)], 8))
        fins = [Soft(Poly([(92, 130), (30, 186), (36, 202), (96, 186)]), 4), Soft(Poly([(164, 130), (226, 186), (220, 202), (160, 186)]), 4)]
        a.base(fins + [body], RB_OW)
        for f in fins:
            a.part(f, vlin([C, dark(C, 0.4)], 130, 202))
        a.part(body, body_paint(C, 86, 170), shade=0.3)
        a.fill(Inter(body, Poly([(128, 60), (150, 120), (140, 200), (116, 200), (106, 120)])), (240, 250, 255), a=0.9)
        for sx in (-1, 1):
            a.fill(Circle(128 + sx * 18, 76, 8), INK)
            a.fill(Circle(128 + sx * 18 - 2, 74, 3), WHITE)
        for k in range(3):
            a.fill(Stroke([(104, 108 + k * 12), (112, 104 + k * 12)], 3), dark(C, 0.4))
            a.fill(Stroke([(152, 108 + k * 12), (144, 104 + k * 12)], 3), dark(C, 0.4))
        a.gloss(a.mask(body), 0.3)
    elif i == 8:  # twin-rotor copter bot
        arms = Stroke([(50, 110), (206, 110)], 14)
        rot = [Circle(50, 96, 40), Circle(206, 96, 40)]
        body = Circle(128, 132, 60)
        legs = [Stroke([(104, 180), (92, 214)], 10), Stroke([(152, 180), (164, 214)], 10), Stroke([(80, 216), (112, 216)], 8), Stroke([(144, 216), (176, 216)], 8)]
        a.base(rot + [arms, body] + legs, RB_OW)
        a.fill(legs, (180, 180, 200))
        a.fill(arms, (200, 200, 220))
        for r_ in rot:
            a.part(r_, (240, 250, 255, 255))
            a.fill(Circle(r_.cx, r_.cy, 34), (200, 220, 240))
            for ang in (20, 140, 260):
                bl = Poly(rotate_pts([(r_.cx - 5, r_.cy), (r_.cx + 5, r_.cy), (r_.cx + 8, r_.cy - 32), (r_.cx - 8, r_.cy - 32)], r_.cx, r_.cy, ang))
                a.fill(bl, dark(C, 0.2))
            a.fill(Circle(r_.cx, r_.cy, 8), INK)
        m = a.part(body, Rad([light(C, 0.6), C, dark(C, 0.35)], (110, 106), 84), shade=0.3)
        visor(a, 128, 124, 70, 32)
        a.fill(Circle(98, 150, 7), (255, 180, 200), a=0.9)
        a.fill(Circle(158, 150, 7), (255, 180, 200), a=0.9)
        a.gloss(m, 0.35)
    elif i == 9:  # star bot
        flame(a, 128, 196, 30, 40)
        st = Soft(Poly(star_pts(128, 128, 106, 52)), 8)
        a.base(st, RB_OW)
        a.part(st, Rad([(255, 252, 200), C, (240, 140, 20)], (110, 100), 120), shade=0.35, gloss=0.4)
        eye(a, 110, 124, 10, 15)
        eye(a, 146, 124, 10, 15)
        a.fill(Stroke(catmull([(116, 150), (128, 158), (140, 150)], 6, closed=False), 5), INK)
        a.fill(Circle(96, 148, 7), (255, 140, 120), a=0.6)
        a.fill(Circle(160, 148, 7), (255, 140, 120), a=0.6)
    elif i == 10:  # crab mech with claws raised
        flame(a, 128, 196, 34, 40)
        claws = []
        for sx in (-1, 1):
            cx = 128 + sx * 76
            claw = [(cx, 112), (cx - 24, 70), (cx - 22, 36), (cx - 4, 52), (cx + 6, 28), (cx + 22, 60), (cx + 12, 110)]
            claws.append(Poly(mirror_x(claw, cx) if sx > 0 else claw))
        arms = [Stroke([(70, 150), (52, 110)], 18), Stroke([(186, 150), (204, 110)], 18)]
        body = ell(128, 146, 76, 54)
        stalks = [Stroke([(108, 104), (104, 76)], 7), Stroke([(148, 104), (152, 76)], 7)]
        a.base([Soft(c_, 3) for c_ in claws] + arms + stalks + [Circle(104, 70, 14), Circle(152, 70, 14), body], RB_OW)
        a.fill(arms, dark(C, 0.2))
        for c_ in claws:
            a.part(Soft(c_, 3), body_paint(light(C, 0.1), c_.pts[1][0], c_.pts[5][0]), shade=0.3)
        a.fill(stalks, (210, 220, 230))
        for x in (104, 152):
            eye(a, x, 70, 11, 12)
        m = a.part(body, body_paint(C, 52, 204), shade=0.35)
        a.fill(RRect(104, 150, 152, 170, 8), INK)
        for k in range(4):
            a.fill(RRect(108 + k * 11, 154, 116 + k * 11, 166, 2), (255, 240, 150))
        a.gloss(m, 0.3)
    elif i == 11:  # cat-eared bot
        flame(a, 128, 200, 36, 40)
        ears = [Soft(Poly([(60, 100), (66, 26), (120, 70)]), 4), Soft(Poly([(196, 100), (190, 26), (136, 70)]), 4)]
        head = RRect(46, 56, 210, 200, 60)
        a.base(ears + [head], RB_OW)
        for e_ in ears:
            a.part(e_, vlin([C, dark(C, 0.3)], 26, 100))
        a.fill(Soft(Poly([(72, 88), (74, 46), (104, 74)]), 2), (255, 160, 200))
        a.fill(Soft(Poly([(184, 88), (182, 46), (152, 74)]), 2), (255, 160, 200))
        m = a.part(head, Rad([light(C, 0.55), C, dark(C, 0.35)], (100, 90), 150), shade=0.3)
        visor(a, 128, 124, 120, 48, (140, 255, 200))
        a.fill(Poly([(122, 156), (134, 156), (128, 164)]), (255, 160, 200))
        for sx in (-1, 1):
            for dy in (-6, 6):
                a.fill(Stroke([(128 + sx * 70, 164 + dy), (128 + sx * 96, 160 + dy * 2)], 4), INK)
        a.gloss(m, 0.35)
    else:  # horned dragon ship with triple thrusters
        for x in (92, 128, 164):
            flame(a, x, 196, 24, 40 if x != 128 else 52)
        body = Soft(Poly([(128, 16), (156, 78), (222, 120), (236, 190), (178, 170), (150, 204), (106, 204), (78, 170), (20, 190), (34, 120), (100, 78)]), 4)
        horns = [Soft(Poly([(100, 92), (58, 20), (120, 72)]), 2), Soft(Poly([(156, 92), (198, 20), (136, 72)]), 2)]
        a.base(horns + [body], RB_OW)
        for h_ in horns:
            a.part(h_, vlin([(255, 240, 200), (230, 170, 80)], 30, 86))
        a.part(body, body_paint(C, 20, 236), shade=0.3)
        a.fill(Inter(body, Poly([(0, 150), (256, 150), (256, 210), (0, 210)])), (60, 30, 60), a=0.8)
        a.fill(Inter(body, Union([Stroke([(46, 140), (104, 112)], 7), Stroke([(210, 140), (152, 112)], 7)])), (255, 200, 90), a=0.9)
        for sx in (-1, 1):
            e = Poly([(128 + sx * 8, 108), (128 + sx * 30, 96), (128 + sx * 26, 116)])
            a.glow(e, 4, (255, 230, 90), 0.9)
            a.fill(e, (255, 246, 170))
        a.gloss(a.mask(body), 0.3)
    return a


def make_robots():
    print("Robots")
    for i in range(1, 13):
        save(robot(i).image(), "Pic/Robot/%d" % i)



# ----------------------------------------------------------------------------------------
# Characters: chibi busts
# ----------------------------------------------------------------------------------------

CH_OW = 6
HX, HY, HR = 128, 112, 74  # head centre and radius


def head_shape():
    return ell(HX, HY, HR, HR * 0.93)


def bangs(style="soft", depth=0.0):
    """Fringe polygon over the top of the head; bottom edge scalloped."""
    pts = []
    r = HR + 4
    for k in range(0, 19):
        ang = math.radians(190 + k * 160 / 18)
        pts.append((HX + r * math.cos(ang), HY + 8 + r * 0.96 * math.sin(ang)))
    n = 7
    y0 = HY - 6 + depth
    for k in range(n, -1, -1):
        x = HX - r + 2 * r * k / n
        dy = 14 if k % 2 else -4
        if style == "side":
            dy += (k - n / 2) * 4
        if style == "straight":
            dy = 6
        pts.append((x, y0 + dy + abs(x - HX) * 0.18))
    return Poly(catmull(pts, 4))


def face(a, skin, iris, mood="smile", lash=True, blush=(255, 150, 160), ey=122, spacing=30, star_eyes=False):
    for sx in (-1, 1):
        ex = HX + sx * spacing
        a.fill(ell(ex, ey, 15, 19), INK)
        a.fill(ell(ex, ey + 1, 12, 16), Lin([light(iris, 0.5), iris, dark(iris, 0.5)], (ex, ey + 16), (ex, ey - 14)))
        a.fill(ell(ex, ey + 3, 6, 8), dark(iris, 0.7))
        if star_eyes:
            a.fill(Poly(star_pts(ex - 3, ey - 5, 8, 3.5)), WHITE)
        else:
            a.fill(ell(ex - 4, ey - 6, 5, 6), WHITE)
        a.fill(Circle(ex + 5, ey + 8, 2.5), WHITE, a=0.9)
        if lash:
            a.fill(Stroke([(ex - sx * 14, ey - 14), (ex + sx * 6, ey - 20), (ex + sx * 16, ey - 14)], 4), INK)
        if blush:
            a.fill(a.blur(a.mask(ell(HX + sx * 48, ey + 24, 13, 7)), 2.5), blush, a=0.7)
    my = ey + 32
    if mood == "smile":
        a.fill(Stroke(catmull([(HX - 9, my - 2), (HX, my + 5), (HX + 9, my - 2)], 5, closed=False), 4), INK)
    elif mood == "open":
        m = Poly(catmull([(HX - 11, my - 3), (HX + 11, my - 3), (HX + 6, my + 8), (HX - 6, my + 8)], 5))
        a.fill(m, INK, g=1.5)
        a.fill(m, (200, 60, 80))
        a.fill(ell(HX, my + 6, 5, 3), (255, 130, 140))
    elif mood == "smirk":
        a.fill(Stroke(catmull([(HX - 10, my), (HX + 2, my + 3), (HX + 11, my - 5)], 5, closed=False), 4), INK)
    elif mood == "cat":
        a.fill(Stroke(catmull([(HX - 12, my - 3), (HX - 6, my + 3), (HX, my - 1), (HX + 6, my + 3), (HX + 12, my - 3)], 4, closed=False), 4), INK)


def torso(a, paint, w=70, y=188):
    return Soft(Poly([(HX - w, 262), (HX - w + 6, y + 26), (HX - w * 0.6, y), (HX + w * 0.6, y), (HX + w - 6, y + 26), (HX + w, 262)]), 8)


def character(i):
    a = Art(256, 256)
    head = head_shape()
    neck = RRect(HX - 16, 170, HX + 16, 200, 8)
    ow = CH_OW
    if i == 1:  # blue-and-white stripes: striped beanie and striped shirt
        hair = (70, 90, 150)
        back = RRect(HX - HR - 4, HY - 20, HX + HR + 4, HY + 70, 30)
        body = torso(a, None)
        hat = Poly([(HX - HR - 6, HY - 16)] + [(HX + (HR + 6) * math.cos(math.radians(180 + t * 9)), HY - 16 + (HR + 4) * 1.05 * math.sin(math.radians(180 + t * 9))) for t in range(21)] + [(HX + HR + 6, HY - 16)])
        cuff = RRect(HX - HR - 10, HY - 30, HX + HR + 10, HY - 6, 12)
        pom = Circle(HX, HY - HR - 14, 18)
        a.base([back, body, neck, head, hat, cuff, pom], ow)
        a.part(back, vlin([hair, dark(hair, 0.3)], HY, HY + 70))
        m = a.part(body, WHITE)
        for k in range(5):
            a.fill(Inter(body, RRect(0, 196 + k * 16, 256, 204 + k * 16, 0)), (60, 120, 230))
        a.inner(m, 0, -6, (20, 30, 80), 0.3)
        a.fill(Inter(body, Poly([(HX - 26, 186), (HX + 26, 186), (HX, 222)])), (40, 70, 160))
        a.part(neck, dark(SKIN, 0.08))
        a.part(head, Rad([(255, 236, 220), SKIN, dark(SKIN, 0.06)], (HX - 20, HY - 30), 100), line=0)
        face(a, SKIN, (60, 130, 240), "open")
        a.part(hat, WHITE, line=0)
        for k in range(4):
            a.fill(Inter(hat, RRect(0, HY - 48 - k * 22, 256, HY - 38 - k * 22, 0)), (60, 120, 230))
        a.inner(a.mask(hat), 0, -5, (20, 30, 80), 0.25)
        a.part(cuff, vlin([(80, 150, 255), (40, 90, 210)], HY - 30, HY - 6), line=4)
        a.part(pom, Rad([WHITE, (210, 226, 255)], (HX - 6, HY - HR - 20), 22), line=4)
        a.fill(Stroke([(HX - 50, HY - 5), (HX - 44, HY + 14)], 8), hair)
        a.fill(Stroke([(HX + 50, HY - 5), (HX + 44, HY + 14)], 8), hair)
    elif i == 2:  # cute girl: brown twin tails with pink bows, pink dress
        hair = (150, 90, 60)
        tails = [Poly(catmull([(56, 90), (22, 140), (26, 200), (52, 230), (66, 180), (70, 120)], 6)), Poly(catmull([(200, 90), (234, 140), (230, 200), (204, 230), (190, 180), (186, 120)], 6))]
        back = ell(HX, HY + 10, HR + 6, HR + 4)
        body = torso(a, None)
        bows = []
        for sx in (-1, 1):
            bx = HX + sx * 70
            bows.append(Soft(Poly([(bx, 62), (bx - 24, 40), (bx - 28, 78), (bx, 62), (bx + 24, 40), (bx + 28, 78)]), 2))
            bows.append(Circle(bx, 62, 9))
        a.base(tails + [back, body, neck, head] + bows, ow)
        for t in tails:
            a.part(t, Lin([light(hair, 0.2), hair, dark(hair, 0.3)], (0, 90), (0, 230)), line=0, shade=0.2)
        a.part(back, dark(hair, 0.15))
        a.part(body, vlin([(255, 170, 210), (250, 110, 170)], 188, 256), shade=0.3)
        a.fill(Poly([(HX - 30, 190), (HX + 30, 190), (HX + 18, 210), (HX, 200), (HX - 18, 210)]), WHITE)
        a.part(neck, dark(SKIN, 0.08))
        a.part(head, Rad([(255, 236, 220), SKIN, dark(SKIN, 0.06)], (HX - 20, HY - 30), 100))
        face(a, SKIN, (140, 90, 60), "open")
        bg = bangs("soft")
        a.part(bg, vlin([light(hair, 0.25), hair], HY - HR, HY + 10), line=0)
        a.fill(Inter(bg, Stroke(catmull([(HX - 40, HY - 50), (HX, HY - 64), (HX + 40, HY - 50)], 6, closed=False), 7)), WHITE, a=0.35)
        for b in bows:
            a.part(b, vlin([(255, 160, 200), (240, 80, 150)], 36, 82), line=3)
    elif i == 3:  # pink idol: pink hair, star clip, headset mic, sparkles
        hair = (255, 130, 190)
        back = Poly(catmull([(HX - HR - 6, HY - 20), (HX - HR - 14, HY + 70), (HX - 40, HY + 110), (HX + 40, HY + 110), (HX + HR + 14, HY + 70), (HX + HR + 6, HY - 20), (HX, HY - HR - 6)], 6))
        body = torso(a, None)
        clip = Soft(Poly(star_pts(HX + 54, HY - 52, 26, 12)), 2)
        mic = Stroke(catmull([(HX - 70, HY + 16), (HX - 62, HY + 44), (HX - 30, HY + 52)], 5, closed=False), 5)
        a.base([back, body, neck, head, clip], ow)
        a.part(back, Lin([light(hair, 0.2), hair, dark(hair, 0.25)], (0, HY - 60), (0, HY + 110)))
        a.part(body, vlin([(200, 120, 255), (140, 70, 230)], 188, 256), shade=0.3)
        for k in range(6):
            a.fill(Circle(80 + k * 19, 230 + (k % 2) * 8, 3), WHITE, a=0.8)
        a.part(neck, dark(SKIN, 0.08))
        a.part(head, Rad([(255, 236, 220), SKIN, dark(SKIN, 0.06)], (HX - 20, HY - 30), 100))
        face(a, SKIN, (255, 90, 170), "open", star_eyes=True)
        bg = bangs("side")
        a.part(bg, vlin([light(hair, 0.35), hair], HY - HR, HY + 10))
        a.fill(Inter(bg, Stroke(catmull([(HX - 40, HY - 50), (HX, HY - 64), (HX + 40, HY - 50)], 6, closed=False), 7)), WHITE, a=0.4)
        a.fill(mic, INK, g=2)
        a.fill(mic, (90, 90, 110))
        a.fill(ell(HX - 28, HY + 52, 8, 6), INK)
        a.fill(Circle(HX - 74, HY + 10, 12), INK)
        a.fill(Circle(HX - 74, HY + 10, 9), (200, 120, 255))
        a.glow(clip, 6, (255, 240, 120), 0.7)
        a.part(clip, Rad(GOLD, (HX + 50, HY - 58), 30), line=3)
        for x, y, r in ((34, 40, 12), (222, 150, 10), (30, 170, 8), (214, 36, 7)):
            a.spark(x, y, r, (255, 240, 250))
    elif i == 4:  # biochemical green demon: green skin, horns, glowing red eyes, fangs
        skin = (130, 210, 90)
        horns = [Soft(Poly([(HX - 50, HY - 50), (HX - 86, HY - 110), (HX - 30, HY - 66)]), 3), Soft(Poly([(HX + 50, HY - 50), (HX + 86, HY - 110), (HX + 30, HY - 66)]), 3)]
        ears = [Soft(Poly([(HX - 66, HY), (HX - 104, HY - 10), (HX - 68, HY + 30)]), 3), Soft(Poly([(HX + 66, HY), (HX + 104, HY - 10), (HX + 68, HY + 30)]), 3)]
        body = torso(a, None)
        a.glow(Circle(HX, HY, HR), 16, (150, 255, 80), 0.6)
        a.base(horns + ears + [body, neck, head], ow)
        for h_ in horns:
            a.part(h_, vlin([(255, 250, 220), (150, 120, 90)], HY - 110, HY - 50))
        for e_ in ears:
            a.part(e_, dark(skin, 0.1))
        a.part(body, vlin([(70, 60, 90), (40, 30, 60)], 188, 256), shade=0.3)
        bio = Circle(HX, 226, 16)
        a.fill(bio, (255, 230, 40))
        for ang in (90, 210, 330):
            a.fill(Pie(HX, 226, 14, ang - 25, ang + 25), (40, 30, 60))
        a.fill(Circle(HX, 226, 4), (40, 30, 60))
        a.part(neck, dark(skin, 0.1))
        m = a.part(head, Rad([light(skin, 0.3), skin, dark(skin, 0.2)], (HX - 20, HY - 30), 100))
        for x, y, r in ((HX - 40, HY - 40, 7), (HX + 46, HY - 30, 5), (HX + 30, HY - 56, 4)):
            a.fill(Circle(x, y, r), dark(skin, 0.2), a=0.6)
        hairp = Poly(catmull([(HX - 60, HY - 30), (HX - 30, HY - 82), (HX, HY - 62), (HX + 30, HY - 86), (HX + 60, HY - 30), (HX + 20, HY - 46), (HX - 20, HY - 44)], 5))
        a.part(hairp, vlin([(60, 40, 80), (30, 20, 50)], HY - 86, HY - 30), line=3)
        for sx in (-1, 1):
            ex = HX + sx * 28
            eyep = Poly(rotate_pts([(ex - 17, 114), (ex + 17, 114), (ex + 12, 134), (ex - 12, 134)], ex, 124, sx * 12))
            a.fill(eyep, INK, g=2)
            a.glow(eyep, 5, (255, 60, 40), 0.8)
            a.fill(eyep, vlin([(255, 240, 120), (255, 80, 40)], 112, 134))
            a.fill(ell(ex, 125, 3, 7), INK)
            a.fill(Stroke([(ex - sx * 22, 100), (ex + sx * 16, 110)], 6), INK)
        mouth = Poly(catmull([(HX - 26, 150), (HX + 26, 150), (HX + 14, 166), (HX - 14, 166)], 5))
        a.fill(mouth, INK, g=2)
        a.fill(mouth, (90, 20, 40))
        for sx in (-1, 1):
            a.fill(Poly([(HX + sx * 18, 150), (HX + sx * 8, 150), (HX + sx * 13, 162)]), WHITE)
        a.fill(a.blur(a.mask(Circle(HX + 40, HY + 60, 6)), 1), (190, 255, 90))
        a.fill(Stroke([(HX + 40, HY + 50), (HX + 40, HY + 60)], 6), (190, 255, 90))
    elif i == 5:  # azure sea siren: long wavy azure hair, fin ears, shell, bubbles
        hair = (40, 170, 230)
        back = Poly(catmull([(HX - HR - 4, HY - 30), (HX - HR - 24, HY + 60), (HX - HR - 6, HY + 140), (HX - 40, HY + 150), (HX + 40, HY + 150), (HX + HR + 6, HY + 140), (HX + HR + 24, HY + 60), (HX + HR + 4, HY - 30), (HX, HY - HR - 8)], 6))
        fins = [Soft(Poly([(HX - 68, HY + 4), (HX - 110, HY - 24), (HX - 100, HY + 10), (HX - 108, HY + 34), (HX - 68, HY + 26)]), 2), Soft(Poly([(HX + 68, HY + 4), (HX + 110, HY - 24), (HX + 100, HY + 10), (HX + 108, HY + 34), (HX + 68, HY + 26)]), 2)]
        body = torso(a, None)
        shell = Pie(HX - 48, HY - 48, 24, 180, 360)
        a.base([back, body, neck, head] + fins + [shell], ow)
        a.part(back, Lin([light(hair, 0.2), hair, (20, 80, 180)], (0, HY - 60), (0, HY + 150)))
        for k in range(4):
            a.fill(Inter(back, Stroke(catmull([(HX - 90 + k * 6, HY + 10 + k * 30), (HX - 100, HY + 30 + k * 30), (HX - 84, HY + 50 + k * 30)], 5, closed=False), 3)), WHITE, a=0.3)
        a.part(body, vlin([(80, 230, 210), (30, 150, 170)], 188, 256), shade=0.3)
        for k in range(7):
            a.fill(Pie(70 + k * 19, 196, 10, 0, 180), (200, 255, 250), a=0.6)
        a.part(neck, dark(SKIN, 0.08))
        for f in fins:
            a.part(f, vlin([(170, 250, 255), (60, 180, 230)], HY - 24, HY + 34))
        a.part(head, Rad([(255, 240, 232), (250, 226, 214), dark(SKIN, 0.06)], (HX - 20, HY - 30), 100))
        face(a, SKIN, (20, 160, 200), "smile")
        bg = bangs("side", 2)
        a.part(bg, vlin([light(hair, 0.35), hair], HY - HR, HY + 10))
        a.fill(Inter(bg, Stroke(catmull([(HX - 40, HY - 50), (HX, HY - 64), (HX + 40, HY - 50)], 6, closed=False), 7)), WHITE, a=0.35)
        a.part(shell, vlin([(255, 236, 240), (255, 160, 180)], HY - 72, HY - 48), line=3)
        for ang in (200, 240, 270, 300, 340):
            x = HX - 48 + 22 * math.cos(math.radians(ang))
            y = HY - 48 + 22 * math.sin(math.radians(ang))
            a.fill(Stroke([(HX - 48, HY - 50), (x, y)], 2.5), (220, 120, 150))
        for x, y, r in ((30, 60, 10), (222, 90, 8), (40, 200, 7), (216, 30, 12), (26, 120, 5)):
            b = Circle(x, y, r)
            a.fill(Minus(b, Circle(x, y, r - 2.5)), (210, 250, 255))
            a.fill(Circle(x - r * 0.35, y - r * 0.35, r * 0.25), WHITE)
    elif i == 6:  # crimson hot girl: red hair, sunglasses on head, smirk, hoop earrings
        hair = (230, 40, 60)
        back = Poly(catmull([(HX - HR - 4, HY - 30), (HX - HR - 16, HY + 50), (HX - HR, HY + 110), (HX - 30, HY + 80), (HX + 30, HY + 80), (HX + HR, HY + 110), (HX + HR + 16, HY + 50), (HX + HR + 4, HY - 30), (HX, HY - HR - 10)], 6))
        body = torso(a, None)
        a.base([back, body, neck, head], ow)
        a.part(back, Lin([light(hair, 0.2), hair, dark(hair, 0.35)], (0, HY - 60), (0, HY + 110)))
        a.part(body, vlin([(40, 30, 50), (20, 16, 30)], 188, 256), shade=0.3)
        a.fill(Poly([(HX - 36, 188), (HX + 36, 188), (HX, 236)]), SKIN)
        a.fill(Stroke([(HX - 36, 190), (HX, 236), (HX + 36, 190)], 5), (255, 60, 80))
        a.part(neck, dark(SKIN, 0.08))
        a.part(head, Rad([(255, 236, 220), SKIN, dark(SKIN, 0.06)], (HX - 20, HY - 30), 100))
        face(a, SKIN, (220, 40, 60), "smirk", blush=(255, 120, 130))
        for sx in (-1, 1):
            a.fill(Stroke([(HX + sx * 44, 104), (HX + sx * 18, 100)], 5), INK)
        bg = bangs("side", -6)
        a.part(bg, vlin([light(hair, 0.3), hair], HY - HR, HY + 10))
        a.fill(Inter(bg, Stroke(catmull([(HX - 40, HY - 50), (HX, HY - 64), (HX + 40, HY - 50)], 6, closed=False), 7)), WHITE, a=0.3)
        gl = [RRect(HX - 56, HY - 70, HX - 6, HY - 42, 12), RRect(HX + 6, HY - 70, HX + 56, HY - 42, 12)]
        a.fill(gl + [Stroke([(HX - 10, HY - 60), (HX + 10, HY - 60)], 5)], INK, g=3)
        for gg in gl:
            a.fill(gg, vlin([(80, 40, 100), (255, 80, 120)], HY - 70, HY - 42))
            a.fill(Stroke([(gg.b[0] + 10, gg.b[1] + 8), (gg.b[0] + 20, gg.b[1] + 6)], 4), WHITE, a=0.7)
        for sx in (-1, 1):
            hoop = Minus(Circle(HX + sx * 70, HY + 44, 13), Circle(HX + sx * 70, HY + 44, 8))
            a.fill(hoop, INK, g=2)
            a.fill(hoop, vlin(GOLD, HY + 30, HY + 58))
    elif i == 7:  # cartoon cutie: bear-eared hood, huge eyes
        hood = (255, 190, 80)
        ears = [Circle(HX - 62, HY - 62, 28), Circle(HX + 62, HY - 62, 28)]
        hoodS = ell(HX, HY + 4, HR + 14, HR + 12)
        body = torso(a, None, 76)
        a.base(ears + [body, hoodS], ow)
        for e_ in ears:
            a.part(e_, Rad([light(hood, 0.3), hood, dark(hood, 0.2)], (e_.cx - 8, e_.cy - 8), 34))
            a.fill(Circle(e_.cx, e_.cy + 2, 15), (255, 170, 170))
        a.part(body, vlin([hood, dark(hood, 0.2)], 188, 256), shade=0.3)
        a.fill(RRect(HX - 30, 214, HX + 30, 248, 12), light(hood, 0.4), a=0.8)
        a.part(hoodS, Rad([light(hood, 0.4), hood, dark(hood, 0.2)], (HX - 30, HY - 40), 120))
        fc = ell(HX, HY + 14, HR - 10, HR - 16)
        a.part(fc, Rad([(255, 238, 224), SKIN, dark(SKIN, 0.05)], (HX - 20, HY - 10), 90), line=4)
        for sx in (-1, 1):
            ex = HX + sx * 27
            a.fill(ell(ex, 126, 17, 21), INK)
            a.fill(ell(ex - 5, 118, 7, 8), WHITE)
            a.fill(Circle(ex + 6, 134, 3.5), WHITE)
            a.fill(a.blur(a.mask(ell(HX + sx * 46, 150, 11, 6)), 2), (255, 120, 140), a=0.8)
        a.fill(ell(HX, 148, 5, 3.5), INK)
        face_m = Stroke(catmull([(HX - 10, 156), (HX - 5, 161), (HX, 157), (HX + 5, 161), (HX + 10, 156)], 4, closed=False), 3.5)
        a.fill(face_m, INK)
        a.fill(Stroke(catmull([(HX - 10, HY - 58), (HX - 4, HY - 70), (HX + 6, HY - 66)], 4, closed=False), 6), dark(hood, 0.35))
    elif i == 8:  # girl with a green mushroom-cap hat
        hair = (120, 80, 50)
        back = ell(HX, HY + 20, HR + 6, HR)
        body = torso(a, None)
        cap = Poly(catmull([(HX - HR - 34, HY - 6), (HX - HR + 6, HY - 80), (HX, HY - 108), (HX + HR - 6, HY - 80), (HX + HR + 34, HY - 6), (HX, HY - 24)], 8))
        a.base([back, body, neck, head, cap], ow)
        a.part(back, vlin([hair, dark(hair, 0.3)], HY, HY + 90))
        a.part(body, vlin([(255, 250, 236), (230, 220, 200)], 188, 256), shade=0.3)
        a.fill(RRect(HX - 60, 230, HX + 60, 262, 8), (90, 180, 80))
        a.part(neck, dark(SKIN, 0.08))
        a.part(head, Rad([(255, 236, 220), SKIN, dark(SKIN, 0.06)], (HX - 20, HY - 30), 100))
        face(a, SKIN, (90, 170, 70), "open")
        bg = bangs("straight", 6)
        a.part(bg, vlin([light(hair, 0.2), hair], HY - HR, HY + 10))
        m = a.part(cap, Rad([(170, 250, 130), (70, 190, 70), (30, 120, 50)], (HX - 30, HY - 90), 150), shade=0.35)
        for x, y, r in ((HX - 56, HY - 42, 12), (HX - 6, HY - 80, 15), (HX + 44, HY - 56, 11), (HX + 84, HY - 20, 8), (HX - 92, HY - 14, 7), (HX + 14, HY - 44, 7)):
            a.fill(Inter(Circle(x, y, r), cap), (255, 255, 240))
        a.gloss(m, 0.35)
    else:  # mechanical little sister: robot headphones, antenna, cyan glowing eyes
        hair = (220, 226, 240)
        back = RRect(HX - HR - 6, HY - 30, HX + HR + 6, HY + 80, 36)
        body = torso(a, None)
        phones = [RRect(HX - HR - 18, HY - 20, HX - HR + 14, HY + 36, 12), RRect(HX + HR - 14, HY - 20, HX + HR + 18, HY + 36, 12)]
        band = Stroke(catmull([(HX - HR - 2, HY - 12), (HX - 50, HY - 70), (HX, HY - HR - 12), (HX + 50, HY - 70), (HX + HR + 2, HY - 12)], 6, closed=False), 12)
        ant = Stroke([(HX + HR + 2, HY - 18), (HX + HR + 18, HY - 66)], 5)
        antb = Circle(HX + HR + 18, HY - 70, 9)
        a.base([back, body, neck, head, band, ant, antb] + phones, ow)
        a.part(back, vlin([hair, (150, 160, 190)], HY - 30, HY + 80))
        a.part(body, body_paint((210, 220, 240), 58, 198), shade=0.3)
        a.fill(RRect(HX - 24, 210, HX + 24, 236, 8), INK)
        a.glow(RRect(HX - 20, 214, HX + 20, 232, 6), 4, CYAN, 0.8)
        a.fill(RRect(HX - 20, 214, HX + 20, 232, 6), (160, 250, 255))
        a.fill(Stroke([(70, 200), (96, 226)], 3), (120, 130, 160))
        a.fill(Stroke([(186, 200), (160, 226)], 3), (120, 130, 160))
        a.part(neck, (170, 180, 200))
        a.fill(Stroke([(HX - 16, 182), (HX + 16, 182)], 3), (110, 120, 150))
        a.part(head, Rad([(255, 240, 232), (250, 228, 218), dark(SKIN, 0.06)], (HX - 20, HY - 30), 100))
        for sx in (-1, 1):
            ex = HX + sx * 30
            a.fill(ell(ex, 122, 15, 19), INK)
            a.glow(ell(ex, 122, 11, 15), 5, CYAN, 0.9)
            a.fill(ell(ex, 123, 11, 15), vlin([(220, 255, 255), (60, 210, 250)], 106, 138))
            a.fill(Minus(Circle(ex, 124, 7), Circle(ex, 124, 4)), (20, 120, 170))
            a.fill(ell(ex - 4, 115, 4, 5), WHITE)
            a.fill(a.blur(a.mask(ell(HX + sx * 48, 146, 12, 6)), 2), (255, 150, 170), a=0.6)
        a.fill(Stroke(catmull([(HX - 8, 152), (HX, 157), (HX + 8, 152)], 5, closed=False), 4), INK)
        a.fill(Stroke([(HX - 58, HY + 12), (HX - 48, HY + 12), (HX - 44, HY + 18)], 2), (160, 170, 200), a=0.8)
        bg = bangs("soft")
        a.part(bg, vlin([WHITE, hair], HY - HR, HY + 10))
        a.fill(Inter(bg, Stroke(catmull([(HX - 40, HY - 50), (HX, HY - 64), (HX + 40, HY - 50)], 6, closed=False), 7)), (180, 230, 255), a=0.5)
        a.part(band, body_paint((150, 160, 190), HX - HR, HX + HR))
        for ph in phones:
            a.part(ph, body_paint((240, 244, 255), ph.b[0], ph.b[2]), line=3)
            a.glow(RRect(ph.b[0] + 9, ph.b[1] + 14, ph.b[2] - 9, ph.b[3] - 14, 4), 4, CYAN, 0.8)
            a.fill(RRect(ph.b[0] + 9, ph.b[1] + 14, ph.b[2] - 9, ph.b[3] - 14, 4), (170, 250, 255))
        a.fill(ant, (150, 160, 190))
        a.glow(antb, 6, (255, 90, 120), 0.8)
        a.part(antb, Rad([(255, 220, 230), (255, 80, 110)], (antb.cx - 3, antb.cy - 3), 12), line=3)
    return a


def make_characters():
    print("Characters")
    for i in range(1, 10):
        save(character(i).image(), "Pic/Character/%d" % i)



# ----------------------------------------------------------------------------------------
# Talent icons: round badge, dragon-blue frame (1-7) or vermilion frame (8-9)
# ----------------------------------------------------------------------------------------


def talent_frame(a, vermilion):
    ring = [(255, 150, 110), (236, 70, 40), (150, 24, 30)] if vermilion else [(130, 200, 255), (40, 120, 235), (20, 50, 150)]
    inner = [(110, 40, 50), (50, 16, 36)] if vermilion else [(40, 60, 130), (14, 20, 60)]
    outer = Circle(128, 126, 112)
    a.base(outer, 7)
    a.fill(outer, Lin(ring, (40, 20), (216, 236)))
    a.fill(Minus(Circle(128, 126, 108), Circle(128, 126, 102)), WHITE, a=0.25)
    for k in range(12):
        ang = math.radians(k * 30 - 90)
        x, y = 128 + 104 * math.cos(ang), 126 + 104 * math.sin(ang)
        sc = Circle(x, y, 5)
        a.fill(sc, INK, g=2)
        a.fill(sc, Rad(GOLD, (x - 1, y - 1), 6))
    a.fill(Circle(128, 126, 92), (255, 214, 90), g=4)
    a.fill(Circle(128, 126, 92), INK, g=1.5)
    a.fill(Circle(128, 126, 92), Rad([light(inner[0], 0.25), inner[0], inner[1]], (128, 100), 110))
    a.glow(Circle(128, 120, 46), 24, light(ring[1], 0.3), 0.5)


def talent(i):
    a = Art(256, 256)
    talent_frame(a, i >= 8)
    if i == 1:  # item interval shortened: hourglass beside a gift box
        gift(a, 158, 150, 38, 5, (255, 90, 120), YELLOW)
        hourglass(a, 92, 118, 50, 6)
        for k in range(2):
            ch = Soft(Poly([(150 + k * 26, 60), (172 + k * 26, 80), (150 + k * 26, 100), (160 + k * 26, 80)]), 1)
            a.fill(ch, INK, g=3)
            a.fill(ch, (140, 230, 255))
    elif i == 2:  # extra item attack bonus: capsule with sword and up arrow
        capsule(a, 100, 136, 50, 110, (255, 80, 80), 5, 20)
        sword(a, 150, 122, 50, -20, 5)
        ar = Soft(Poly(arrow_up_pts(186, 160, 26)), 2)
        a.base(ar, 5)
        a.fill(ar, vlin([(180, 255, 120), (50, 190, 60)], 134, 186))
    elif i == 3:  # extra item attack speed: capsule with lightning
        capsule(a, 104, 130, 50, 110, (255, 200, 40), 5, -20)
        b = Soft(Poly(bolt_pts(158, 132, 52)), 2)
        a.glow(b, 10, (255, 230, 80), 0.8)
        a.base(b, 6)
        a.fill(b, vlin([(255, 255, 220), (255, 220, 50), (255, 140, 20)], 80, 184))
        a.fill(Stroke([(170, 96), (146, 130)], 5), WHITE, a=0.7)
    elif i == 4:  # starting attack speed: lightning with speed lines
        for k, (y, l) in enumerate(((86, 56), (118, 70), (150, 50), (178, 36))):
            sl = Stroke([(56, y), (56 + l, y)], 10)
            a.fill(sl, (140, 220, 255), a=0.8)
        b = Soft(Poly(bolt_pts(146, 126, 70)), 2)
        a.glow(b, 12, (255, 230, 80), 0.8)
        a.base(b, 7)
        a.fill(b, vlin([(255, 255, 220), (255, 220, 50), (255, 140, 20)], 56, 196))
        a.fill(Stroke([(160, 76), (128, 126)], 6), WHITE, a=0.7)
    elif i == 5:  # obstacle growth slowed: block with a downward arrow, and a snail
        blk = RRect(60, 64, 150, 130, 18)
        a.base(blk, 5)
        m = a.fill(blk, vlin([(255, 130, 130), (220, 60, 80)], 64, 130))
        a.inner(m, 0, -5, (60, 0, 20), 0.35)
        for sx in (-1, 1):
            a.fill(ell(105 + sx * 18, 94, 6, 8), INK)
            a.fill(Circle(105 + sx * 18 - 2, 91, 2), WHITE)
        ar = Soft(Poly([(x, 266 - y) for x, y in arrow_up_pts(176, 124, 40)]), 2)
        a.base(ar, 5)
        a.fill(ar, vlin([(170, 255, 140), (50, 190, 80)], 102, 186))
        shell = Circle(104, 172, 30)
        foot = Soft(Poly([(56, 204), (160, 204), (164, 194), (140, 186), (70, 190)]), 4)
        stalks = [Stroke([(148, 190), (156, 154)], 5), Stroke([(156, 192), (170, 158)], 5)]
        a.base([shell, foot] + stalks + [Circle(156, 152, 6), Circle(170, 156, 6)], 4)
        a.fill(stalks, (190, 240, 150))
        a.fill([Circle(156, 152, 5), Circle(170, 156, 5)], (190, 240, 150))
        a.part(foot, vlin([(210, 255, 170), (120, 200, 100)], 186, 204))
        a.part(shell, Rad([(255, 220, 150), (230, 150, 60), (170, 90, 40)], (96, 160), 40), line=3)
        a.fill(Stroke(catmull([(104, 172), (112, 166), (116, 176), (104, 186), (90, 176), (94, 158), (112, 152)], 5, closed=False), 4), (150, 80, 30))
    elif i == 6:  # extra score bonus: coins and a star with a multiply sign
        coin(a, 92, 160, 34, 5)
        coin(a, 132, 176, 30, 5)
        star_icon(a, 146, 110, 48, 6)
        x = Union([Stroke([(180, 150), (204, 174)], 9), Stroke([(204, 150), (180, 174)], 9)])
        a.fill(x, INK, g=4)
        a.fill(x, WHITE)
    elif i == 7:  # starting attack bonus: a big sword with a power burst
        a.fill(Poly(star_pts(128, 126, 84, 40, 8, -90)), (255, 170, 60), a=0.5)
        a.glow(Circle(128, 126, 30), 20, (255, 200, 90), 0.7)
        sword(a, 128, 128, 78, 30, 6)
    elif i == 8:  # weapon flight speed: rocket with speed lines
        for k, (x, l) in enumerate(((92, 40), (128, 60), (164, 40))):
            a.fill(Stroke([(x, 182), (x, 182 + l * 0.5)], 9), (255, 200, 140), a=0.8)
        cx = 128
        body = Poly(catmull([(cx, 40), (cx + 26, 80), (cx + 30, 140), (cx + 22, 176), (cx - 22, 176), (cx - 30, 140), (cx - 26, 80)], 8))
        fins = [Soft(Poly([(cx - 24, 130), (cx - 56, 176), (cx - 50, 190), (cx - 22, 172)]), 3), Soft(Poly([(cx + 24, 130), (cx + 56, 176), (cx + 50, 190), (cx + 22, 172)]), 3)]
        flame(a, cx, 178, 34, 40)
        a.base(fins + [body], 6)
        for f in fins:
            a.part(f, vlin([(255, 120, 90), (190, 40, 40)], 130, 190))
        a.part(body, body_paint((246, 246, 255), cx - 30, cx + 30), shade=0.25)
        a.fill(Inter(body, Poly([(0, 0), (256, 0), (256, 76), (0, 76)])), body_paint((255, 90, 70), cx - 30, cx + 30))
        a.fill(Circle(cx, 112, 15), INK)
        a.fill(Circle(cx, 112, 11), Rad([(200, 250, 255), (70, 170, 255)], (cx - 3, 108), 14))
        a.gloss(a.mask(body), 0.3)
    else:  # weapon pierce count: an arrow through a row of blocks
        for k, x in enumerate((74, 124, 174)):
            blk = RRect(x - 20, 94 + k * 4 - 4, x + 20, 156 - k * 4 + 4, 10)
            a.base(blk, 4)
            m = a.fill(blk, vlin([(180, 160, 255), (110, 80, 220)], 94, 156))
            a.inner(m, 0, -4, (30, 0, 60), 0.35)
        shaft = Stroke([(30, 126), (196, 126)], 10)
        head = Soft(Poly([(236, 126), (192, 100), (200, 126), (192, 152)]), 2)
        flet = [Soft(Poly([(30, 126), (14, 104), (44, 104), (58, 126)]), 2), Soft(Poly([(30, 126), (14, 148), (44, 148), (58, 126)]), 2)]
        a.base([shaft, head] + flet, 5)
        a.fill(flet, (255, 240, 200))
        a.fill(shaft, vlin([(255, 220, 120), (200, 130, 40)], 120, 132))
        a.fill(head, vlin([(240, 250, 255), (150, 170, 210)], 100, 152))
        for x in (74, 124, 174):
            a.spark(x, 100, 9, (255, 250, 200))
    return a


def make_talents():
    print("Talents")
    for i in range(1, 10):
        save(talent(i).image(), "Pic/Talent/%d" % i)


# ----------------------------------------------------------------------------------------
# Rank badges 1..7, increasing prestige
# ----------------------------------------------------------------------------------------


def shield_pts(cx, top, w, h):
    pts = [(cx - w / 2, top + h * 0.08), (cx - w * 0.25, top), (cx, top + h * 0.05), (cx + w * 0.25, top), (cx + w / 2, top + h * 0.08), (cx + w * 0.48, top + h * 0.5), (cx + w * 0.3, top + h * 0.82), (cx, top + h), (cx - w * 0.3, top + h * 0.82), (cx - w * 0.48, top + h * 0.5)]
    return catmull(pts, 6)


METALS = [
    [(255, 210, 170), (210, 130, 70), (130, 70, 40)],  # bronze
    [(255, 255, 255), (196, 206, 222), (120, 130, 156)],  # silver
    [(255, 250, 190), (255, 200, 50), (200, 120, 20)],  # gold
    [(230, 255, 250), (130, 230, 220), (40, 150, 160)],  # platinum
    [(220, 245, 255), (90, 180, 255), (40, 80, 210)],  # diamond
    [(250, 210, 255), (190, 90, 250), (100, 30, 170)],  # master
    [(255, 230, 180), (255, 80, 70), (160, 20, 60)],  # legend
]


def wing(a, cx, cy, side, size, col, ow):
    """Fan of feathers from a pivot at the badge's side, rising outward."""
    feathers = []
    for k in range(5):
        ang = math.radians(-12 + k * 19)
        l = size * (1.0 - k * 0.13)
        dx, dy = side * math.cos(ang), -math.sin(ang)
        tip = (cx + dx * l, cy + dy * l)
        nx, ny = -dy, dx
        wdt = size * 0.13
        feathers.append(Poly(catmull([(cx + nx * wdt, cy + ny * wdt), (cx + dx * l * 0.6 + nx * wdt * 1.2, cy + dy * l * 0.6 + ny * wdt * 1.2), tip, (cx + dx * l * 0.6 - nx * wdt, cy + dy * l * 0.6 - ny * wdt), (cx - nx * wdt, cy - ny * wdt)], 6)))
    a.base(feathers, ow)
    for f in feathers:
        a.part(f, Lin([WHITE, col[0], col[1]], (cx, cy), (cx + side * size, cy - size * 0.4)), line=ow * 0.5)


def laurel(a, cx, cy, r, cols, ow=4):
    """Two leafy branches curving up either side of the badge."""
    for sx in (-1, 1):
        stem = [(cx + sx * r * math.sin(math.radians(t)), cy + r * math.cos(math.radians(t))) for t in range(20, 140, 10)]
        leaves = []
        for k in range(6):
            t = math.radians(34 + k * 19)
            x, y = cx + sx * r * math.sin(t), cy + r * math.cos(t)
            tang = math.degrees(math.atan2(-r * math.sin(t), sx * r * math.cos(t)))
            for side in (-1, 1):
                lx, ly = x + side * 9 * math.cos(math.radians(tang + 90)), y + side * 9 * math.sin(math.radians(tang + 90))
                leaves.append(Poly(rotate_pts(catmull([(lx - 13, ly), (lx, ly - 6), (lx + 13, ly), (lx, ly + 6)], 4), lx, ly, tang + side * sx * 35 + 180 * (sx < 0))))
        a.base([Stroke(stem, 5)] + leaves, ow)
        a.fill(Stroke(stem, 5), dark(cols[1], 0.3))
        for lf in leaves:
            a.fill(lf, Lin([cols[0], cols[1]], (cx, cy - r), (cx, cy + r)))


def mark(i):
    a = Art(256, 256)
    m = METALS[i - 1]
    cx = 128
    ow = 6
    if i >= 5:
        a.glow(Circle(cx, 128, 80), 26, m[1], 0.6 + 0.1 * (i - 5))
    if i == 7:  # flame aura and golden rays
        for k in range(16):
            ang = math.radians(k * 22.5 + 11)
            p = [(cx, 128), (cx + 128 * math.cos(ang - 0.07), 128 + 128 * math.sin(ang - 0.07)), (cx + 128 * math.cos(ang + 0.07), 128 + 128 * math.sin(ang + 0.07))]
            a.fill(a.blur(a.mask(Poly(p)), 2), (255, 236, 140), a=0.55)
        aura = Soft(Poly(catmull(star_pts(cx, 134, 124, 96, 14, -90), 3)), 3)
        a.fill(aura, INK, g=4)
        a.fill(aura, Rad([(255, 250, 200), (255, 170, 40), (240, 60, 40)], (cx, 132), 116))
    if i >= 5:
        wing(a, cx - 48, 120, -1, 78, [light(m[1], 0.3), m[1]], 5)
        wing(a, cx + 48, 120, 1, 78, [light(m[1], 0.3), m[1]], 5)
    if 3 <= i <= 4:
        laurel(a, cx, 140, 100, [(200, 255, 160), (70, 180, 70)] if i == 3 else [(255, 250, 200), (230, 170, 40)])
    top, h, w = (44, 176, 150) if i < 4 else (56, 170, 136)
    if i == 4 or i == 5:
        sh = Soft(Poly(ngon(cx, 130, 86 if i == 4 else 76, 6, -90)), 10)
    else:
        sh = Poly(shield_pts(cx, top, w, h))
    extras = []
    if i >= 2:
        extras = [Circle(cx - 76, 78, 10), Circle(cx + 76, 78, 10)] if i not in (4, 5) else []
    a.base([sh] + extras, ow)
    for e in extras:
        a.part(e, Rad(m, (e.cx - 3, e.cy - 3), 12), line=3)
    a.fill(sh, Lin(m if i < 7 else GOLD, (cx - 60, 40), (cx + 60, 220)))
    inner_sh = a.mask(sh, -12)
    a.fill(a.mask(sh, -9), dark(m[2], 0.3))
    a.fill_mask(inner_sh, Lin([m[1], m[2], dark(m[2], 0.3)], (cx, 40), (cx, 230)))
    a.inner(inner_sh, 0, 6, (0, 0, 0), 0.35)
    a.gloss(a.mask(sh), 0.4)
    # central emblem
    sr = 34 + i * 3
    if i == 5:
        gem = Poly([(cx - 36, 112), (cx - 20, 94), (cx + 20, 94), (cx + 36, 112), (cx, 160)])
        a.base(gem, 4, shadow=False)
        a.fill(gem, Lin([(240, 255, 255), (120, 220, 255), (40, 120, 240)], (cx - 30, 94), (cx + 30, 160)))
        a.fill(Poly([(cx - 20, 94), (cx + 20, 94), (cx + 10, 112), (cx - 10, 112)]), WHITE, a=0.6)
        a.fill(Poly([(cx - 10, 112), (cx + 10, 112), (cx, 160)]), (200, 250, 255), a=0.6)
    else:
        star_icon(a, cx, 126, sr, 4, [WHITE, light(m[1], 0.3), m[1]] if i != 3 else None)
    if i >= 6:
        crown(a, cx, 40, 90 + (i - 6) * 16, 52, 5, RED if i == 6 else (80, 220, 255))
    if i >= 4:
        for x, y, r in ((cx - 70, 200, 10), (cx + 74, 60, 12), (cx + 62, 206, 8), (cx - 84, 70, 9))[: i - 2]:
            a.spark(x, y, r)
    # rank pips: one small gem per level
    if i <= 4:
        for k in range(i):
            x = cx + (k - (i - 1) / 2) * 20
            g = Circle(x, 194, 6)
            a.fill(g, INK, g=2)
            a.fill(g, Rad([WHITE, m[1]], (x - 2, 192), 7))
    return a


def make_marks():
    print("Marks")
    for i in range(1, 8):
        save(mark(i).image(), "Pic/Mark/%d" % i)



# ----------------------------------------------------------------------------------------
# Field backgrounds 1080x1920: detail at the edges, calm and dark in the middle
# ----------------------------------------------------------------------------------------

BW, BH = 1080, 1920


def star_field(a, rnd, n, big=12, cols=((255, 255, 255),), avoid_mid=0.0):
    """Many small stars drawn into one mask per colour, plus a few twinkles."""
    for ci, col in enumerate(cols):
        m = Image.new("L", a.size, 0)
        d = ImageDraw.Draw(m)
        for _ in range(n // len(cols)):
            x, y = rnd.uniform(0, BW), rnd.uniform(0, BH)
            r = rnd.choice((0.8, 1.0, 1.2, 1.5, 2.0, 2.6))
            v = int(rnd.uniform(90, 255))
            if avoid_mid and abs(x - BW / 2) < BW * 0.3 and 0.2 * BH < y < 0.8 * BH:
                v = int(v * (1 - avoid_mid))
            d.ellipse([(x - r) * a.k, (y - r) * a.k, (x + r) * a.k, (y + r) * a.k], fill=v)
        a.fill_mask(m, col)
    for _ in range(big):
        x, y = rnd.uniform(0, BW), rnd.uniform(0, BH)
        if abs(x - BW / 2) < BW * 0.28 and 0.2 * BH < y < 0.85 * BH:
            x = rnd.choice((rnd.uniform(20, 200), rnd.uniform(880, 1060)))
        a.spark(x, y, rnd.uniform(7, 15), rnd.choice(cols), 0.6)


def blobs(a, rnd, clouds):
    """Soft nebula clouds: (x, y, rx, ry, colour, opacity)."""
    for x, y, rx, ry, col, op in clouds:
        a.fill(a.blur(a.mask(ell(x, y, rx, ry)), min(rx, ry) * 0.6), col, a=op)


def calm_middle(a, col, op=0.45):
    a.fill(Circle(BW / 2, BH * 0.5, 2000), Rad([alpha(col, 255), alpha(col, 160), alpha(col, 0)], (BW / 2, BH * 0.5), 560, 900), a=op)


def planet(a, cx, cy, r, cols, ring=None, ow=0):
    p = Circle(cx, cy, r)
    a.glow(p, r * 0.25, cols[1], 0.35)
    if ring:
        back = Inter(Minus(ell(cx, cy, r * 1.8, r * 0.45), ell(cx, cy, r * 1.45, r * 0.3)), Poly([(cx - 3 * r, cy - r), (cx + 3 * r, cy - r), (cx + 3 * r, cy), (cx - 3 * r, cy)]))
        a.fill(back, ring, a=0.8)
    a.fill(p, Rad(cols, (cx - r * 0.4, cy - r * 0.45), r * 1.7))
    a.inner(a.mask(p), r * 0.18, r * 0.18, (0, 0, 20), 0.5, r * 0.25)
    if ring:
        front = Inter(Minus(ell(cx, cy, r * 1.8, r * 0.45), ell(cx, cy, r * 1.45, r * 0.3)), Poly([(cx - 3 * r, cy), (cx + 3 * r, cy), (cx + 3 * r, cy + r), (cx - 3 * r, cy + r)]))
        a.fill(front, ring, a=0.9)


def background(i):
    a = Art(BW, BH)
    rnd = random.Random(100 + i)
    if i == 1:  # deep-blue starfield
        a.fill(RRect(0, 0, BW, BH, 0), vlin([(4, 10, 36), (10, 26, 72), (14, 36, 90), (6, 14, 44)], 0, BH))
        blobs(a, rnd, [(200, 400, 420, 300, (40, 90, 200), 0.35), (900, 1300, 380, 460, (30, 70, 180), 0.3), (300, 1700, 500, 260, (60, 60, 200), 0.3)])
        star_field(a, rnd, 900, 14, ((255, 255, 255), (180, 210, 255)), 0.5)
        planet(a, 960, 250, 170, [(140, 200, 255), (60, 110, 220), (20, 30, 90)], ring=(170, 200, 255))
        planet(a, 110, 1560, 70, [(255, 200, 160), (200, 100, 120), (60, 20, 60)])
        calm_middle(a, (6, 14, 44), 0.35)
    elif i == 2:  # purple nebula
        a.fill(RRect(0, 0, BW, BH, 0), vlin([(20, 6, 40), (44, 14, 76), (30, 10, 60), (14, 4, 30)], 0, BH))
        blobs(a, rnd, [(100, 300, 460, 340, (200, 60, 200), 0.45), (1000, 700, 420, 380, (110, 50, 230), 0.45), (0, 1300, 380, 520, (60, 60, 220), 0.35), (1000, 1700, 500, 300, (230, 70, 160), 0.4), (540, 960, 300, 500, (120, 40, 160), 0.2)])
        star_field(a, rnd, 800, 14, ((255, 255, 255), (255, 200, 255)), 0.5)
        calm_middle(a, (24, 8, 44), 0.35)
    elif i == 3:  # dusk sky over clouds
        a.fill(RRect(0, 0, BW, BH, 0), vlin([(16, 14, 52), (52, 26, 92), (110, 44, 110), (190, 80, 100), (230, 130, 90)], 0, BH))
        star_field(a, rnd, 300, 6, ((255, 240, 230),), 0.5)
        a.glow(Circle(540, 1960, 260), 120, (255, 180, 90), 0.7)
        for layer, (yb, col, op) in enumerate(((1680, (170, 80, 130), 0.9), (1780, (120, 50, 110), 1.0), (1870, (80, 30, 80), 1.0))):
            parts = []
            x = -60
            while x < BW + 80:
                r = rnd.uniform(70, 130)
                parts.append(Circle(x, yb + rnd.uniform(-30, 30), r))
                x += r * 1.1
            parts.append(RRect(-100, yb, BW + 100, BH + 100, 0))
            a.fill(parts, col, a=op)
        for cx, cy, w in ((130, 320, 220), (930, 520, 260), (860, 160, 160)):
            parts = [ell(cx + dx * w * 0.4, cy + dy * w * 0.12, w * 0.32, w * 0.16) for dx, dy in ((-1, 0.4), (0, 0), (1, 0.4), (0.4, -0.5), (-0.5, -0.2))]
            a.fill(a.blur(a.mask(parts), 6), (200, 110, 160), a=0.45)
        calm_middle(a, (40, 18, 70), 0.45)
    elif i == 4:  # ocean night
        a.fill(RRect(0, 0, BW, BH, 0), vlin([(4, 26, 52), (6, 50, 74), (4, 40, 62), (2, 20, 36)], 0, BH))
        a.glow(Circle(190, 210, 90), 90, (160, 255, 240), 0.45)
        a.fill(Circle(190, 210, 90), Rad([(250, 255, 240), (200, 240, 230)], (170, 190), 100))
        a.fill(Circle(160, 190, 16), (180, 220, 210), a=0.6)
        a.fill(Circle(220, 250, 12), (180, 220, 210), a=0.5)
        for k in range(5):
            x = 160 + k * 170
            ray = Poly([(x, 0), (x + 60, 0), (x + 420, BH), (x + 260, BH)])
            a.fill(a.blur(a.mask(ray), 30), (120, 255, 230), a=0.06)
        star_field(a, rnd, 250, 4, ((220, 255, 250),), 0.6)
        m = Image.new("L", a.size, 0)
        d = ImageDraw.Draw(m)
        for _ in range(60):
            x = rnd.choice((rnd.uniform(10, 260), rnd.uniform(820, 1070)))
            y, r = rnd.uniform(300, 1900), rnd.uniform(5, 22)
            d.ellipse([(x - r) * 2, (y - r) * 2, (x + r) * 2, (y + r) * 2], outline=200, width=5)
            d.ellipse([(x - r * 0.5) * 2, (y - r * 0.6) * 2, (x - r * 0.2) * 2, (y - r * 0.3) * 2], fill=230)
        a.fill_mask(m, (170, 250, 255), 0.5)
        for side in (0, 1):
            for k in range(5):
                x0 = (40 + k * 50) if side == 0 else (BW - 40 - k * 50)
                h = rnd.uniform(240, 460)
                pts = [(x0 + 26 * math.sin(t * 0.9 + k) + (t * 4 if side else -t * 4), BH - t * h / 12) for t in range(13)]
                a.fill(Stroke(pts, 26 - k * 2), (10, 110 - k * 8, 90), a=0.85)
        a.fill(Poly([(0, BH)] + [(x, BH - 60 - 30 * math.sin(x / 90)) for x in range(0, BW + 1, 20)] + [(BW, BH)]), (6, 40, 50))
        calm_middle(a, (4, 34, 54), 0.4)
    elif i == 5:  # candy galaxy
        a.fill(RRect(0, 0, BW, BH, 0), vlin([(40, 10, 54), (64, 20, 84), (44, 14, 76), (26, 8, 50)], 0, BH))
        blobs(a, rnd, [(0, 500, 400, 400, (255, 90, 170), 0.35), (1080, 1100, 420, 420, (100, 200, 255), 0.3), (540, 1900, 600, 260, (255, 160, 210), 0.3)])
        star_field(a, rnd, 600, 12, ((255, 230, 250), (200, 240, 255), (255, 250, 200)), 0.5)
        m = Image.new("L", a.size, 0)
        d = ImageDraw.Draw(m)
        cols = [(255, 120, 180), (120, 230, 255), (255, 230, 100), (160, 255, 160)]
        for ci, col in enumerate(cols):
            m = Image.new("L", a.size, 0)
            d = ImageDraw.Draw(m)
            for _ in range(24):
                x = rnd.choice((rnd.uniform(10, 240), rnd.uniform(840, 1070)))
                y = rnd.uniform(0, BH)
                ang = rnd.uniform(0, math.pi)
                l = 9
                d.line([((x - l * math.cos(ang)) * 2, (y - l * math.sin(ang)) * 2), ((x + l * math.cos(ang)) * 2, (y + l * math.sin(ang)) * 2)], fill=255, width=10)
            a.fill_mask(m, col, 0.8)
        planet(a, 920, 300, 140, [(255, 220, 240), (255, 120, 190), (120, 30, 110)], ring=(255, 240, 150))
        p = Circle(140, 1500, 110)
        a.glow(p, 30, (120, 220, 255), 0.3)
        a.fill(p, Rad([(230, 250, 255), (110, 210, 255), (40, 80, 180)], (110, 1460), 190))
        for k in range(-3, 4):
            a.fill(Inter(p, Stroke([(0, 1500 + k * 34 - 60), (300, 1500 + k * 34 + 60)], 12)), WHITE, a=0.35)
        sw = Circle(880, 1680, 70)
        a.fill(Stroke([(880, 1740), (880, 1900)], 14), (255, 240, 230), a=0.8)
        a.fill(sw, (255, 250, 250))
        a.fill(Stroke(catmull([(880 + 60 * (t / 24) * math.cos(t * 0.6), 1680 + 60 * (t / 24) * math.sin(t * 0.6)) for t in range(25)], 4, closed=False), 16), (255, 90, 150))
        a.fill(a.mask(sw), (40, 10, 50), a=0.25)
        calm_middle(a, (44, 12, 70), 0.4)
    else:  # neon cyber grid
        a.fill(RRect(0, 0, BW, BH, 0), vlin([(10, 4, 30), (24, 8, 56), (14, 6, 40), (36, 8, 60)], 0, BH))
        hz = 1460
        a.glow(RRect(-50, hz - 10, BW + 50, hz + 10, 10), 50, (255, 60, 200), 0.6)
        sun = Circle(540, hz - 10, 230)
        sunm = Inter(sun, Poly([(0, 0), (BW, 0), (BW, hz), (0, hz)]))
        a.glow(sunm, 40, (255, 80, 180), 0.5)
        a.fill(sunm, vlin([(255, 230, 110), (255, 120, 120), (240, 50, 170)], hz - 240, hz), a=0.85)
        for k in range(6):
            y = hz - 30 - k * 30
            a.fill(RRect(300, y, 780, y + 6 + k, 0), (14, 6, 40), a=1.0)
        m = Image.new("L", a.size, 0)
        d = ImageDraw.Draw(m)
        for k in range(-16, 17):
            d.line([(540 * 2, hz * 2), ((540 + k * 140) * 2, BH * 2)], fill=255, width=5)
        for k in range(14):
            y = hz + (BH - hz) * (k / 13) ** 1.8
            d.line([(0, y * 2), (BW * 2, y * 2)], fill=255, width=5)
        a.fill_mask(a.blur(m, 5), (255, 60, 220), 0.8)
        a.fill_mask(m, (255, 150, 240), 0.9)
        m = Image.new("L", a.size, 0)
        d = ImageDraw.Draw(m)
        for k in range(-12, 13):
            d.line([(540 * 2, 420 * 2), ((540 + k * 130) * 2, 0)], fill=255, width=4)
        for k in range(8):
            y = 420 - 420 * (k / 7) ** 1.8
            d.line([(0, y * 2), (BW * 2, y * 2)], fill=255, width=4)
        a.fill_mask(a.blur(m, 4), (60, 200, 255), 0.35)
        a.fill_mask(m, (120, 220, 255), 0.35)
        star_field(a, rnd, 300, 6, ((200, 240, 255), (255, 200, 250)), 0.6)
        calm_middle(a, (14, 6, 40), 0.5)
    return dither(a.image(), i)


def make_backgrounds():
    print("Backgrounds")
    for i in range(1, 7):
        save(background(i), "Pic/Background/%d" % i, quantise=False)



# ----------------------------------------------------------------------------------------
# Logo emblem, window icon and the menu cover
# ----------------------------------------------------------------------------------------


def logo(size=512):
    a = Art(512, 512)
    c = 256
    burst = Soft(Poly(star_pts(c, 262, 246, 200, 16, -90)), 6)
    a.glow(burst, 20, (140, 120, 255), 0.6)
    a.base(burst, 8)
    a.fill(burst, Lin(GOLD, (c, 20), (c, 500)))
    a.inner(a.mask(burst), 0, -8, (120, 50, 0), 0.4)
    disc = Circle(c, 262, 188)
    a.fill(disc, INK, g=8)
    a.fill(disc, Rad([(70, 60, 170), (34, 24, 100), (14, 10, 50)], (c, 200), 230))
    a.fill(Minus(Circle(c, 262, 180), Circle(c, 262, 172)), (150, 190, 255), a=0.5)
    rnd = random.Random(3)
    for _ in range(30):
        x, y = rnd.uniform(100, 412), rnd.uniform(110, 420)
        if math.hypot(x - c, y - 262) < 170:
            a.fill(Circle(x, y, rnd.uniform(1.2, 3)), WHITE, a=rnd.uniform(0.4, 0.9))
    # blaster barrel pointing up, soul flame bursting out of it
    barrel = Union([RRect(c - 62, 330, c + 62, 430, 24), RRect(c - 80, 312, c + 80, 350, 18)])
    grip = [Circle(c - 100, 390, 26), Circle(c + 100, 390, 26)]
    a.base(grip, 7)
    for g_ in grip:
        a.part(g_, Rad([(255, 180, 120), (240, 100, 60), (150, 40, 40)], (g_.cx - 8, g_.cy - 8), 32))
    soul(a, c, 210, 128, 8, ((235, 250, 255), (110, 190, 255), (150, 70, 240)), face=True)
    a.base(barrel, 7)
    a.fill(RRect(c - 62, 330, c + 62, 430, 24), Lin([(255, 150, 110), (236, 70, 60), (150, 30, 50)], (c - 62, 0), (c + 62, 0)))
    a.fill(RRect(c - 80, 312, c + 80, 350, 18), INK, g=4)
    a.fill(RRect(c - 80, 312, c + 80, 350, 18), Lin([(255, 240, 170), (255, 190, 50), (200, 110, 20)], (c - 80, 0), (c + 80, 0)))
    a.fill(RRect(c - 66, 318, c + 40, 328, 5), WHITE, a=0.55)
    a.fill(Stroke([(c - 40, 350), (c - 40, 420)], 10), WHITE, a=0.35)
    for k in range(3):
        a.fill(RRect(c - 50, 368 + k * 20, c + 50, 376 + k * 20, 4), (120, 20, 40), a=0.5)
    for x, y, r in ((130, 150, 22), (390, 130, 16), (400, 300, 12), (120, 300, 10)):
        a.spark(x, y, r, (255, 250, 220))
    im = a.image()
    return im if size == 512 else im.resize((size, size), Image.LANCZOS)


def cloud(a, cx, cy, w):
    """Fluffy cloud: overlapping puffs over a flat oval, shaded lavender underneath."""
    puffs = [(-0.33, 0.04, 0.2), (-0.12, -0.1, 0.27), (0.14, -0.14, 0.3), (0.36, 0.02, 0.21), (0.0, 0.08, 0.26)]
    parts = [Circle(cx + dx * w, cy + dy * w, r * w) for dx, dy, r in puffs] + [ell(cx, cy + 0.14 * w, 0.52 * w, 0.13 * w)]
    a.shadow(parts, 0, w * 0.04, w * 0.05, 0.2, (120, 80, 180))
    m = a.fill(parts, vlin([(255, 255, 255), (250, 246, 255), (214, 200, 250)], cy - 0.4 * w, cy + 0.27 * w))
    a.inner(m, 0, -w * 0.04, (150, 120, 220), 0.35)
    for dx, dy, r in puffs[1:3]:
        a.fill(a.blur(a.mask(Circle(cx + (dx - 0.05) * w, cy + (dy - 0.08) * w, r * w * 0.45)), w * 0.03), WHITE, a=0.8)


def cover():
    a = Art(BW, BH)
    rnd = random.Random(77)
    a.fill(RRect(0, 0, BW, BH, 0), vlin([(90, 170, 255), (140, 170, 255), (200, 160, 250), (255, 170, 210), (255, 200, 170)], 0, BH))
    for k in range(12):
        ang = math.radians(k * 30 + 8)
        p = [(540, 620), (540 + 2400 * math.cos(ang - 0.09), 620 + 2400 * math.sin(ang - 0.09)), (540 + 2400 * math.cos(ang + 0.09), 620 + 2400 * math.sin(ang + 0.09))]
        a.fill(Poly(p), WHITE, a=0.09)
    a.glow(Circle(540, 620, 160), 140, (255, 255, 230), 0.7)
    planet(a, 900, 260, 120, [(255, 240, 200), (255, 170, 90), (200, 80, 90)], ring=(255, 255, 255))
    planet(a, 150, 420, 64, [(220, 255, 240), (90, 220, 190), (30, 110, 130)])
    for cx, cy, w in ((150, 1010, 360), (950, 1200, 400), (60, 1760, 560), (1040, 1700, 560), (540, 1860, 760)):
        cloud(a, cx, cy, w)
    # floating robots and blocks around the edges
    spots = [(150, 180, 2, 150, -20), (820, 700, 5, 170, 15), (170, 1330, 9, 150, -10), (930, 1450, 3, 160, 20), (420, 200, 8, 110, 10)]
    for x, y, ri, sz, ang in spots:
        im = robot(ri).image().resize((sz, sz), Image.LANCZOS).rotate(ang, Image.BICUBIC, expand=True)
        big = Image.new("RGBA", (BW * 2, BH * 2), (0, 0, 0, 0))
        im2 = im.resize((im.width * 2, im.height * 2), Image.LANCZOS)
        big.paste(im2, (int(x * 2 - im2.width / 2), int(y * 2 - im2.height / 2)))
        a.im.alpha_composite(big)
    blk = Image.open(os.path.join(ASSETS, "Pic/Block/1.png")).convert("RGBA")
    for x, y, col, sc, ang in ((80, 820, (255, 120, 140), 0.8, 18), (1010, 940, (120, 200, 255), 0.7, -14), (700, 120, (140, 240, 140), 0.6, 8), (330, 1560, (255, 200, 90), 0.7, -8)):
        t = Image.new("RGBA", blk.size, as_rgba(col))
        tinted = ImageChops.multiply(blk, t)
        tinted = tinted.resize((int(blk.width * sc * 2), int(blk.height * sc * 2)), Image.LANCZOS).rotate(ang, Image.BICUBIC, expand=True)
        big = Image.new("RGBA", (BW * 2, BH * 2), (0, 0, 0, 0))
        big.paste(tinted, (int(x * 2 - tinted.width / 2), int(y * 2 - tinted.height / 2)))
        a.im.alpha_composite(big)
    for _ in range(26):
        a.spark(rnd.uniform(20, 1060), rnd.uniform(20, 1500), rnd.uniform(8, 22), WHITE, 0.9)
    return dither(a.image(), 9)


def make_logo():
    print("Logo")
    save(logo(), "Pic/UI/Logo")
    save(logo(256), "icon")


def make_cover():
    print("Cover")
    save(cover(), "Pic/UI/Cover")


def main():
    only = sys.argv[1:]
    steps = [("ui", make_ui), ("blocks", make_blocks), ("items", make_items), ("sounds", make_sounds), ("music", make_music), ("robots", make_robots), ("characters", make_characters), ("talents", make_talents), ("marks", make_marks), ("backgrounds", make_backgrounds), ("logo", make_logo), ("cover", make_cover)]
    for name, fn in steps:
        if not only or name in only:
            fn()


if __name__ == "__main__":
    main()
