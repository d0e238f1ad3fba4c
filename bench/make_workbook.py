#!/usr/bin/env python3
"""Writes a workbook of ROWS x COLS cells for the import comparison, as an Excel 97
(BIFF8) file made by LibreOffice's own converter: a title row, then texts, integers,
decimals and dates in turn across the columns.

    bench/make_workbook.py ROWS COLS OUT.xls
"""
import os
import pathlib
import subprocess
import sys
import tempfile
from xml.sax.saxutils import escape

HEAD = """<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:number="urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
 <office:automatic-styles>
  <number:date-style style:name="D1"><number:day/><number:text>.</number:text><number:month/><number:text>.</number:text><number:year number:style="long"/></number:date-style>
  <style:style style:name="ce1" style:family="table-cell" style:data-style-name="D1"/>
 </office:automatic-styles>
 <office:body><office:spreadsheet><table:table table:name="Kokoelma">
"""
TAIL = "</table:table></office:spreadsheet></office:body></office:document>\n"
WORDS = ["Äänilevy", "Öljyväri", "markka", "Suomi", "hopea", "kolikko", "postimerkki"]


def cell(r, c):
    kind = c % 4
    if kind == 0:
        text = f"{WORDS[(r + c) % len(WORDS)]} {r}"
        return f'<table:table-cell office:value-type="string"><text:p>{escape(text)}</text:p></table:table-cell>'
    if kind == 1:
        return f'<table:table-cell office:value-type="float" office:value="{1900 + r % 120}"/>'
    if kind == 2:
        return f'<table:table-cell office:value-type="float" office:value="{r * 0.25 + c}"/>'
    day = 1 + r % 28
    month = 1 + r % 12
    return (f'<table:table-cell office:value-type="date" office:date-value="2024-{month:02d}-{day:02d}"'
            ' table:style-name="ce1"/>')


def main():
    rows, cols, out = int(sys.argv[1]), int(sys.argv[2]), pathlib.Path(sys.argv[3]).resolve()
    with tempfile.TemporaryDirectory() as tmp:
        source = pathlib.Path(tmp) / (out.stem + ".fods")
        with open(source, "w", encoding="utf-8") as f:
            f.write(HEAD)
            f.write("<table:table-row>" + "".join(
                f'<table:table-cell office:value-type="string"><text:p>Sarake {c + 1}</text:p></table:table-cell>'
                for c in range(cols)) + "</table:table-row>\n")
            for r in range(1, rows):
                f.write("<table:table-row>" + "".join(cell(r, c) for c in range(cols)) + "</table:table-row>\n")
            f.write(TAIL)
        profile = pathlib.Path(tmp) / "profile"
        subprocess.run(["soffice", f"-env:UserInstallation={profile.as_uri()}", "--headless",
                        "--convert-to", "xls:MS Excel 97", "--outdir", tmp, str(source)],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.replace(pathlib.Path(tmp) / (out.stem + ".xls"), out)


if __name__ == "__main__":
    main()
