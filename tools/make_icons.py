#!/usr/bin/env python3
"""Makes the desktop icons (hicolor theme sizes) from the game's logo, assets/Pic/UI/Logo.png.

Run with /usr/bin/python3 (needs only Pillow); writes dist/icons/NxN/soulblast.png, which the
install rules put under share/icons/hicolor/NxN/apps/.
"""

import os

from PIL import Image

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SIZES = (48, 64, 128, 256, 512)


def main():
    logo = Image.open(os.path.join(ROOT, "assets", "Pic", "UI", "Logo.png")).convert("RGBA")
    for size in SIZES:
        out = os.path.join(ROOT, "dist", "icons", "%dx%d" % (size, size), "soulblast.png")
        os.makedirs(os.path.dirname(out), exist_ok=True)
        icon = logo if logo.size == (size, size) else logo.resize((size, size), Image.LANCZOS)
        icon.save(out, optimize=True)
        print("  %-36s %7d bytes" % (os.path.relpath(out, ROOT), os.path.getsize(out)))


if __name__ == "__main__":
    main()
