"""Reads a spreadsheet with a real reader and prints its first sheet as JSON: the rows
as lists of texts (empty cells as ""), and the column widths where the reader has them.

    read_sheets.py openpyxl FILE.xlsx
    read_sheets.py odf FILE.ods
    read_sheets.py csv FILE.csv ENCODING DELIMITER

For openpyxl it also prints each cell's data type ("n" a number, "s" a text; "" for an
empty cell). And

    read_sheets.py sum IN OUT COLUMN

copies our IN (.xlsx or .ods) to OUT with one row more, whose cell in COLUMN (1 is A)
is a formula summing that column below the titles, for LibreOffice to compute.
"""
import csv
import json
import re
import sys
import zipfile


def text(value):
    return "" if value is None else str(value)


def by_openpyxl(path):
    import openpyxl
    from openpyxl.utils import get_column_letter

    # read_only streams the sheet, as a large file is read; the widths need the full mode.
    book = openpyxl.load_workbook(path, read_only=True)
    rows = [[text(v) for v in row] for row in book.worksheets[0].iter_rows(values_only=True)]
    types = [["" if c.value is None else c.data_type for c in row]
             for row in book.worksheets[0].iter_rows()]
    sheet = openpyxl.load_workbook(path).worksheets[0]
    widths = {}
    for c in range(1, sheet.max_column + 1):
        dim = sheet.column_dimensions.get(get_column_letter(c))
        if dim is not None and dim.width:
            widths[c] = dim.width
    return {"rows": rows, "types": types, "widths": widths, "frozen": sheet.freeze_panes}


def by_odf(path):
    from odf import teletype
    from odf.opendocument import load
    from odf.table import Table, TableCell, TableRow
    from odf.text import P

    doc = load(path)
    table = doc.spreadsheet.getElementsByType(Table)[0]
    rows = []
    for row in table.getElementsByType(TableRow):
        cells = []
        for cell in row.getElementsByType(TableCell):
            repeat = int(cell.getAttribute("numbercolumnsrepeated") or 1)
            paragraphs = [teletype.extractText(p) for p in cell.getElementsByType(P)]
            value = "\n".join(paragraphs)
            # LibreOffice ends a table with runs of a million empty cells: a hundred of
            # them say as much.
            cells.extend([value] * (repeat if value else min(repeat, 100)))
        repeat = int(row.getAttribute("numberrowsrepeated") or 1)
        rows.extend([cells] * (repeat if any(cells) else min(repeat, 100)))
    return {"rows": rows}


def by_csv(path, encoding, delimiter):
    with open(path, newline="", encoding=encoding) as f:
        return {"rows": list(csv.reader(f, delimiter=delimiter))}


def with_sum(path, out, column):
    letter = chr(ord("A") + column - 1)

    def sheet(xml):
        last = max(int(r) for r in re.findall(r'<row r="(\d+)"', xml))
        row = last + 1
        return xml.replace(
            "</sheetData>",
            f'<row r="{row}"><c r="{letter}{row}"><f>SUM({letter}2:{letter}{last})</f></c>'
            "</row></sheetData>")

    def content(xml):
        last = sum(int(n or 1) for n in re.findall(
            r'<table:table-row(?: table:number-rows-repeated="(\d+)")?', xml))
        before = (f'<table:table-cell table:number-columns-repeated="{column - 1}"/>'
                  if column > 1 else "")
        xml = xml.replace("<office:document-content ", '<office:document-content xmlns:of='
                          '"urn:oasis:names:tc:opendocument:xmlns:of:1.2" ', 1)
        return xml.replace(
            "</table:table>",
            f'<table:table-row>{before}<table:table-cell '
            f'table:formula="of:=SUM([.{letter}2:.{letter}{last}])"/></table:table-row>'
            "</table:table>")

    part, change = (("content.xml", content) if path.endswith(".ods")
                    else ("xl/worksheets/sheet1.xml", sheet))
    with zipfile.ZipFile(path) as source, zipfile.ZipFile(out, "w") as target:
        for item in source.infolist():
            data = source.read(item.filename)
            if item.filename == part:
                data = change(data.decode("utf-8")).encode("utf-8")
            target.writestr(item, data)
    return {}


if __name__ == "__main__":
    kind = sys.argv[1]
    if kind == "sum":
        result = with_sum(sys.argv[2], sys.argv[3], int(sys.argv[4]))
    elif kind == "openpyxl":
        result = by_openpyxl(sys.argv[2])
    elif kind == "odf":
        result = by_odf(sys.argv[2])
    else:
        result = by_csv(sys.argv[2], sys.argv[3], sys.argv[4].replace("TAB", "\t"))
    json.dump(result, sys.stdout)
