#!/usr/bin/env python3
"""Draws the program's pictures as XPM (compiled into the program for GTK) and,
with ImageMagick, as .ico files for the Windows resource script and PNG icons
for the Linux desktop. Run once after
changing a picture; the outputs are committed."""
import os
import subprocess

HERE = os.path.dirname(os.path.abspath(__file__))


def write_xpm(name, pixels, palette):
    """pixels: rows of palette keys; palette: key -> '#RRGGBB' or 'None'."""
    height, width = len(pixels), len(pixels[0])
    lines = [f'"{width} {height} {len(palette)} 1",']
    lines += [f'"{k} c {v}",' for k, v in palette.items()]
    lines += [f'"{row}",' for row in pixels]
    lines[-1] = lines[-1].rstrip(',')
    text = (f"/* XPM */\n/* Drawn by draw_pictures.py. */\n"
            f"static const char* const {name}_xpm[] = {{\n" + "\n".join(lines) + "\n};\n")
    with open(os.path.join(HERE, f"{name}.xpm"), "w") as f:
        f.write(text)


def tick_box(checked):
    """16 x 16: a 12 x 12 sunken box, transparent inside, with an optional tick."""
    g = [[' '] * 16 for _ in range(16)]
    lo, hi = 2, 13
    for i in range(lo, hi + 1):
        g[hi][i] = 'l'          # bottom edge, light grey
        g[i][hi] = 'l'          # right edge
    for i in range(lo, hi):
        g[lo][i] = 'd'          # top edge, outer dark grey
        g[i][lo] = 'd'          # left edge
    for i in range(lo + 1, hi):
        g[lo + 1][i] = 'k'      # top edge, inner black
        g[i][lo + 1] = 'k'      # left edge
    if checked:
        # A short stroke falling from the left to the lowest point, then a long
        # stroke rising to the upper right; three pixels thick.
        tick = ["......#",
                ".....##",
                "#...###",
                "##.###.",
                "#####..",
                ".###...",
                "..#...."]
        for y, row in enumerate(tick):
            for x, c in enumerate(row):
                if c == '#':
                    g[5 + y][5 + x] = 'k'
    palette = {' ': 'None', 'd': '#808080', 'k': '#000000', 'l': '#C0C0C0'}
    return [''.join(r) for r in g], palette


def app_icon():
    """32 x 32: a dark rounded square with a chequered flag and three laps
    starting one after another."""
    n = 32
    g = [[' '] * n for _ in range(n)]
    r = 5

    def inside(x, y, inset):
        lo, hi = inset, n - 1 - inset
        if not (lo <= x <= hi and lo <= y <= hi):
            return False
        rr = r - inset
        for cx, cy in ((lo + rr, lo + rr), (hi - rr, lo + rr), (lo + rr, hi - rr), (hi - rr, hi - rr)):
            if (x < lo + rr or x > hi - rr) and (y < lo + rr or y > hi - rr):
                if (x - cx) ** 2 + (y - cy) ** 2 > rr * rr + rr:
                    return False
        return True

    for y in range(n):
        for x in range(n):
            if inside(x, y, 0):
                g[y][x] = 'o' if not inside(x, y, 1) else 'b'
    for y in range(5, 13):
        for x in range(4, 28):
            g[y][x] = 'w' if ((x - 4) // 4 + (y - 5) // 4) % 2 == 0 else 'k'
    for (y0, x0, c) in ((16, 5, 'r'), (21, 10, 'y'), (26, 15, 'g')):
        for y in range(y0, y0 + 3):
            for x in range(x0, 26):
                g[y][x] = c
        g[y0 + 1][26] = c       # a pointed end
    palette = {' ': 'None', 'o': '#0F1F33', 'b': '#1E3A5F', 'w': '#FFFFFF', 'k': '#000000',
               'r': '#E03C31', 'y': '#F2C14E', 'g': '#4CC36B'}
    return [''.join(row) for row in g], palette


def to_ico(xpm, ico, sizes):
    # Tick pictures: 16 colours, a 32 x 32 and a 16 x 16 image. Icon: 32 x 32, 32 bits.
    args = ["convert", os.path.join(HERE, xpm)]
    if sizes == "tick":
        args += ["(", "-clone", "0", "-filter", "point", "-resize", "32x32", ")", "-swap", "0,1",
                 "-colors", "16", "-type", "PaletteAlpha"]
    else:
        args += ["-type", "TrueColorAlpha"]
    args += [os.path.join(HERE, ico)]
    subprocess.run(args, check=True)


def to_png(xpm, png, size):
    # The desktop icons for Linux: the 32 x 32 icon scaled up pixel for pixel.
    subprocess.run(["convert", os.path.join(HERE, xpm), "-filter", "point", "-resize", f"{size}x{size}",
                    "-type", "TrueColorAlpha", f"PNG32:{os.path.join(HERE, png)}"], check=True)


if __name__ == "__main__":
    write_xpm("unchecked", *tick_box(False))
    write_xpm("checked", *tick_box(True))
    write_xpm("quorvel", *app_icon())
    to_ico("unchecked.xpm", "unchecked.ico", "tick")
    to_ico("checked.xpm", "checked.ico", "tick")
    to_ico("quorvel.xpm", "quorvel.ico", "icon")
    to_png("quorvel.xpm", "quorvel-48.png", 48)
    to_png("quorvel.xpm", "quorvel-128.png", 128)
