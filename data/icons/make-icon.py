#!/usr/bin/env python3
"""Draws the program's icon: a spiral wave on a 16 x 16 grid of cells, in the
colours the program gives the phases (rest lime, excited red, refractory
yellow) around a blue pacemaker, so that at 16 pixels each cell is one pixel.

Writes the SVG to stdout. render.sh turns it into the PNG sizes; both are run
by hand and their output is committed.
"""
import math

CELLS = 16
CELL = 16                    # SVG units per cell: the SVG is 256 x 256
WAVELENGTH = 7.0             # cells between two turns of the front
EXCITED, REFRACTORY = 0.30, 0.62   # the front and its tail, as parts of a turn

REST, FRONT, TAIL, PACEMAKER = "#00ff00", "#ff0000", "#ffff00", "#0000ff"


def colour(x, y):
    cx = cy = CELLS / 2
    if int(cx) - 1 <= x <= int(cx) and int(cy) - 1 <= y <= int(cy):
        return PACEMAKER
    dx, dy = x + 0.5 - cx, y + 0.5 - cy
    # A rotating spiral: the phase falls by a turn along each wavelength outward.
    turn = (math.atan2(dy, dx) / (2 * math.pi) - math.hypot(dx, dy) / WAVELENGTH) % 1.0
    if turn < EXCITED:
        return FRONT
    if turn < REFRACTORY:
        return TAIL
    return REST


def main():
    rows = []
    for y in range(CELLS):
        x = 0
        while x < CELLS:
            c = colour(x, y)
            end = x
            while end + 1 < CELLS and colour(end + 1, y) == c:
                end += 1
            if c != REST:
                rows.append(f'<rect x="{x * CELL}" y="{y * CELL}" width="{(end - x + 1) * CELL}" '
                             f'height="{CELL}" fill="{c}"/>')
            x = end + 1
    size = CELLS * CELL
    print(f'<svg xmlns="http://www.w3.org/2000/svg" width="{size}" height="{size}" '
          f'viewBox="0 0 {size} {size}" shape-rendering="crispEdges">')
    print('<title>Модель Винера-Розенблюта</title>')
    print(f'<rect width="{size}" height="{size}" fill="{REST}"/>')
    for r in rows:
        print(r)
    print('</svg>')


if __name__ == "__main__":
    main()
