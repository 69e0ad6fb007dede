#!/usr/bin/env python3
"""Draws the page's icons for the browsers that install it as an app, in
the sizes they ask for, from the program's own icon: the cells and colours
of data/icons/make-icon.py, each cell a block of whole pixels.

    make-icons.py FOLDER

writes into FOLDER:

    icon-180.png            Safari's icon on a home screen or in the Dock
    icon-192.png            the manifest's icons
    icon-512.png
    icon-maskable-512.png   the same spiral continued by two cells on each
                            side, for systems that cut an app's icon to a
                            shape of their own (a circle, a rounded square):
                            they cut into that border, the program's 16 x 16
                            cells filling the middle 80 %
"""
import os
import runpy
import sys
import types

from PIL import Image, ImageDraw

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.join(HERE, "..", "..", "data", "icons", "make-icon.py")


def load_icon():
    # Its definitions, without running its own main().
    return types.SimpleNamespace(**runpy.run_path(SOURCE, run_name="make_icon"))


def draw(icon, size, margin=0):
    """The icon's cells, with margin more cells of the same spiral on each
    side, drawn size x size; a cell's edges fall on the nearest pixel."""
    cells = icon.CELLS + 2 * margin
    image = Image.new("RGB", (size, size))
    pen = ImageDraw.Draw(image)
    edge = [round(i * size / cells) for i in range(cells + 1)]
    for y in range(cells):
        for x in range(cells):
            pen.rectangle([edge[x], edge[y], edge[x + 1] - 1, edge[y + 1] - 1],
                          fill=icon.colour(x - margin, y - margin))
    return image


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make-icons.py FOLDER")
    folder = sys.argv[1]
    icon = load_icon()
    for size in (180, 192, 512):
        draw(icon, size).save(os.path.join(folder, f"icon-{size}.png"), optimize=True)
    draw(icon, 512, margin=2).save(os.path.join(folder, "icon-maskable-512.png"), optimize=True)


if __name__ == "__main__":
    main()
