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
        return ImageChops.offset(m, int(round(dx * self.k)), int(round(dy * self.k)))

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
    top = Soft(Poly(rotate_pts([(cx - w / 2, cy), (cx + w / 2, cy), (cx + w / 2, cy - h / 2 + w / 2), (cx - w / 2, cy - h / 2 + w / 2)], cx, cy, ang)), 0.5)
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
    del top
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
    a.fill(RRect(10, 88, 350, 98, 0), lip, a=0.0)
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
    cup = Poly(catmull([(26, 18), (102, 18), (98, 58), (76, 82), (52, 82), (30, 58)], 6))
    cup = Poly([(26, 16), (102, 16)] + [(64 + 38 * math.cos(t * math.pi / 12), 26 + 56 * math.sin(t * math.pi / 12)) for t in range(0, 13)][::1])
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
    spikes = Soft(Poly([(28, 50), (36, 10), (60, 36), (95, 2), (130, 36), (154, 10), (162, 50)]), 2)
    side = [Soft(Poly([(16, 60), (2, 78), (16, 96)]), 1.5), Soft(Poly([(174, 60), (188, 78), (174, 96)]), 1.5)]
    body = RRect(14, 34, 176, 122, 26)
    a.shadow([spikes, body] + side, 0, 4, 4, 0.3, g=5)
    a.fill([spikes, body] + side, GREY_INK, g=5)
    a.fill(spikes, vlin([(255, 255, 255), (196, 196, 210)], 2, 50))
    for s_ in side:
        a.fill(s_, (214, 214, 224))
    a.fill(body, GREY_INK, g=3)
    m = a.fill(body, vlin(BODY_W, 34, 122))
    a.inner(m, 0, -8, (60, 60, 80), 0.35)
    a.fill(RRect(36, 40, 154, 54, 7), WHITE, a=0.8)
    for cx in (36, 95, 154):
        a.fill(Circle(cx, 12 if cx != 95 else 6, 6), GREY_INK)
        a.fill(Circle(cx, 12 if cx != 95 else 6, 4), WHITE)
    eye(a, 70, 80, 12, 14)
    eye(a, 120, 80, 12, 14)
    a.fill(Stroke([(54, 62), (82, 70)], 6), (34, 34, 46))
    a.fill(Stroke([(136, 62), (108, 70)], 6), (34, 34, 46))
    a.fill(Stroke(catmull([(84, 106), (95, 100), (106, 106)], 6, closed=False), 5), (34, 34, 46))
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
        voice = [soft_square(0) * 0 + v for v in voice]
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


def main():
    only = sys.argv[1:]
    steps = [("ui", make_ui), ("blocks", make_blocks), ("items", make_items), ("sounds", make_sounds)]
    for name, fn in steps:
        if not only or name in only:
            fn()


if __name__ == "__main__":
    main()
