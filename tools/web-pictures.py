#!/usr/bin/env python3
"""Re-encodes the web build's large pictures for a smaller download: every PNG of at least
MIN_BYTES under the folder given becomes a 256-colour PNG at the same path and pixel
size, when that is smaller. Small pictures (icons, marks, text plates) stay exact. Prints the
bytes before and after."""

import io
import os
import sys

from PIL import Image

MIN_BYTES = 200 * 1024


def reencode(path):
    im = Image.open(path)
    im.load()
    # Fast octree keeps the alpha; the backgrounds' dark gradients lose a little of their hue
    # (median cut keeps it but leaves them five times larger).
    q = im.convert("RGBA").quantize(256, method=Image.Quantize.FASTOCTREE)
    out = io.BytesIO()
    q.save(out, "PNG", optimize=True)
    return out.getvalue()


def main(folder):
    before = after = 0
    for root, _, files in os.walk(folder):
        for name in sorted(files):
            if not name.lower().endswith(".png"):
                continue
            path = os.path.join(root, name)
            size = os.path.getsize(path)
            before += size
            if size >= MIN_BYTES:
                data = reencode(path)
                if len(data) < size:
                    with open(path, "wb") as f:
                        f.write(data)
                    size = len(data)
            after += size
    print(f"pictures: {before} bytes -> {after} bytes")


if __name__ == "__main__":
    main(sys.argv[1])
