#!/usr/bin/env python3
"""Makes the contact sheet of a tour (soulblast --tour DIR): every picture downscaled in a grid,
each with its number and its Chinese and English names from DIR/index.html.
   usage: tour-sheet.py DIR OUT.png"""
import html
import os
import re
import sys

from PIL import Image, ImageDraw, ImageFont

COLUMNS, W, H, CAPTION = 7, 180, 320, 46
FONT = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"


def main():
    src, out = sys.argv[1], sys.argv[2]
    page = open(os.path.join(src, "index.html"), encoding="utf-8").read()
    shots = re.findall(r'<img src="([^"]+)"[^>]*></a><figcaption>(.*?)<br>(.*?)</figcaption>', page)
    if not shots:
        sys.exit("tour-sheet: no pictures listed in index.html")
    rows = (len(shots) + COLUMNS - 1) // COLUMNS
    sheet = Image.new("RGB", (COLUMNS * W, rows * (H + CAPTION)), (24, 26, 40))
    draw = ImageDraw.Draw(sheet)
    font = ImageFont.truetype(FONT, 15)
    small = ImageFont.truetype(FONT, 12)

    def fit(text, f):
        text = html.unescape(text)
        while draw.textlength(text, font=f) > W - 8 and len(text) > 1:
            text = text[:-2] + "…"
        return text

    for i, (file, zh, en) in enumerate(shots):
        x, y = (i % COLUMNS) * W, (i // COLUMNS) * (H + CAPTION)
        pic = Image.open(os.path.join(src, file)).convert("RGB").resize((W - 4, H - 4), Image.LANCZOS)
        sheet.paste(pic, (x + 2, y + 2))
        draw.text((x + 4, y + H), fit(zh, font), font=font, fill=(240, 240, 240))
        draw.text((x + 4, y + H + 22), fit(en, small), font=small, fill=(170, 180, 200))
    sheet.quantize(256).save(out, optimize=True)
    print(f"tour-sheet: {len(shots)} pictures into {out}")


main()
