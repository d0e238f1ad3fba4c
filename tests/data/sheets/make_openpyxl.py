"""The openpyxl fixture: shared strings, numbers, a date, a boolean, a formula with no
cached value, widths and a default font of 14 points (openpyxl 3.0)."""
import datetime
import sys

import openpyxl
from openpyxl.styles import Font

book = openpyxl.Workbook()
sheet = book.active
sheet.append(["Nimi", "Määrä", "Päivä", "Kyllä"])
sheet.append(["Kolikko", 3, datetime.date(2023, 12, 24), True])
sheet.append(["Seteli", 2.25, datetime.datetime(2023, 12, 24, 18, 30), False])
sheet["A4"] = "=B2*2"  # openpyxl stores no cached value: the cell reads empty
sheet["B4"] = "ő ja ä"  # ő is not in Windows-1252
sheet.column_dimensions["A"].width = 20
book._fonts[0] = Font(name="Calibri", sz=14)  # the default style's font
book.save(sys.argv[1])
