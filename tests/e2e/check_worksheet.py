#!/usr/bin/env python3
"""Checks a worksheet written by Kokoelmo: its size by the layout's formula, the font
height, and the texts of given cells.
  check_worksheet.py FILE COLS ROWS [c,r=text ...]   (grid column c, grid row r)"""
import struct
import sys

path, cols, rows = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
data = open(path, "rb").read()
n = cols - 1
cells = {}
pos = 1709 + 16 * n + 34
while pos + 4 <= len(data):
    rtype, length = struct.unpack_from("<HH", data, pos)
    if rtype != 0x0204:
        break
    row, col, _xf, k = struct.unpack_from("<HHHH", data, pos + 4)
    cells[(col + 1, row)] = data[pos + 12:pos + 12 + k].decode("cp1252")
    pos += 4 + length
texts = sum(len(t.encode("cp1252")) for t in cells.values())
ok = True
expected = 1832 + 16 * n + 12 * rows * n + texts
if len(data) != expected:
    print(f"size {len(data)}, expected {expected}")
    ok = False
if len(cells) != rows * n:
    print(f"{len(cells)} text cells, expected {rows * n}")
    ok = False
if data[332:334] != b"\xc8\x00":
    print("font height is not 10 pt")
    ok = False
for setup in sys.argv[4:]:
    where, text = setup.split("=", 1)
    c, r = (int(x) for x in where.split(","))
    if cells.get((c, r)) != text:
        print(f"cell ({c},{r}) is {cells.get((c, r))!r}, expected {text!r}")
        ok = False
sys.exit(0 if ok else 1)
