#!/usr/bin/env python3
"""Makes the hostile files that bench/compare.sh's "hostile" section opens: small files
that ask a reader for minutes of work or gigabytes of memory, made as an attacker would.

    bench/make_hostile.py FOLDER

writes each case into FOLDER (which must exist) and prints one line per case:
"NAME<TAB>KIND<TAB>PATH", where KIND says how the case is opened: "catalogue" (as Open
reads a catalogue) or "picture" (as the picture panel shows a photo). The files are
written as streams: none of the large texts is ever held whole here.
"""

import os
import random
import struct
import sys
import zlib

MIB = 1 << 20


def sprinkled(item, variants, count, every, seed=1):
    """`count` copies of `item`, about one in `every` replaced by one of `variants`,
    chosen by a fixed random sequence. The readers refuse an entry that inflates more
    than a few hundred times; this keeps a repeated text within that ratio (deflate finds
    no long match across the variations), as an attacker's file would be."""
    rng = random.Random(seed)
    out = bytearray()
    for _ in range(count):
        out += rng.choice(variants) if rng.randrange(every) == 0 else item
    return bytes(out)


def letters(n):
    """n letters: "a", one in about 300 a "b" at a random place."""
    return sprinkled(b"a", [b"b"], n, 300)


def deflated_repeat(out, head, unit, count, tail):
    """Writes head + unit * count + tail deflated (raw) to `out`, and returns (crc,
    size). After a full flush the compressor starts afresh, so the bytes of one unit are
    the same every time: they are made once and written count times."""
    c = zlib.compressobj(9, zlib.DEFLATED, -15)
    crc = zlib.crc32(head)
    out.write(c.compress(head) + c.flush(zlib.Z_FULL_FLUSH))
    if count > 0:
        # The first unit after the head may differ from the rest; every later one is
        # the same bytes.
        out.write(c.compress(unit) + c.flush(zlib.Z_FULL_FLUSH))
        again = c.compress(unit) + c.flush(zlib.Z_FULL_FLUSH) if count > 1 else b""
        for i in range(count):
            crc = zlib.crc32(unit, crc)
            if i >= 1:
                out.write(again)
    out.write(c.compress(tail) + c.flush())
    crc = zlib.crc32(tail, crc)
    return crc, len(head) + len(unit) * count + len(tail)


class Zip:
    """A zip written entry by entry, Zip64 where an entry or the archive needs it."""

    def __init__(self, path):
        self.f = open(path, "wb")
        self.entries = []

    def _local(self, name, method, crc, csize, usize):
        zip64 = usize >= 0xFFFFFFFF or csize >= 0xFFFFFFFF
        extra = struct.pack("<HHQQ", 1, 16, usize, csize) if zip64 else b""
        self.f.write(struct.pack("<IHHHHHIIIHH", 0x04034B50, 45 if zip64 else 20, 0, method,
                                 0, 0x21, crc, 0xFFFFFFFF if zip64 else csize,
                                 0xFFFFFFFF if zip64 else usize, len(name), len(extra)))
        self.f.write(name + extra)

    def add(self, name, data, stored=False):
        name = name.encode()
        offset = self.f.tell()
        payload = data if stored else zlib.compress(data, 9)[2:-4]
        crc = zlib.crc32(data)
        self._local(name, 0 if stored else 8, crc, len(payload), len(data))
        self.f.write(payload)
        self.entries.append((name, 0 if stored else 8, crc, len(payload), len(data), offset))

    def add_repeat(self, name, head, unit, count, tail):
        """An entry of head + unit * count + tail, deflated as it is written; the local
        header is written again with the sizes once they are known."""
        name = name.encode()
        offset = self.f.tell()
        usize = len(head) + len(unit) * count + len(tail)
        # The sizes decide whether the header holds a Zip64 field: known beforehand for
        # the uncompressed one; the compressed one is far smaller.
        self._local(name, 8, 0, 0 if usize < 0xFFFFFFFF else 0xFFFFFFFF, usize)
        start = self.f.tell()
        crc, _ = deflated_repeat(self.f, head, unit, count, tail)
        end = self.f.tell()
        self.f.seek(offset)
        self._local(name, 8, crc, end - start, usize)
        self.f.seek(end)
        self.entries.append((name, 8, crc, end - start, usize, offset))

    def close(self):
        cd_start = self.f.tell()
        for name, method, crc, csize, usize, offset in self.entries:
            zip64 = usize >= 0xFFFFFFFF or csize >= 0xFFFFFFFF or offset >= 0xFFFFFFFF
            extra = struct.pack("<HHQQQ", 1, 24, usize, csize, offset) if zip64 else b""
            big = 0xFFFFFFFF
            self.f.write(struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 45, 45 if zip64 else 20,
                                     0, method, 0, 0x21, crc, big if zip64 else csize,
                                     big if zip64 else usize, len(name), len(extra), 0, 0, 0,
                                     0, big if zip64 else offset))
            self.f.write(name + extra)
        cd_end = self.f.tell()
        count = len(self.entries)
        if count >= 0xFFFF or cd_end >= 0xFFFFFFFF:
            self.f.write(struct.pack("<IQHHIIQQQQ", 0x06064B50, 44, 45, 45, 0, 0, count, count,
                                     cd_end - cd_start, cd_start))
            self.f.write(struct.pack("<IIQI", 0x07064B50, 0, cd_end, 1))
            self.f.write(struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, 0xFFFF, 0xFFFF, 0xFFFFFFFF,
                                     0xFFFFFFFF, 0))
        else:
            self.f.write(struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, count, count,
                                     cd_end - cd_start, cd_start, 0))
        self.f.close()


# ---- .xlsx ---------------------------------------------------------------------------

NS = 'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"'
RNS = 'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"'
PKG = "http://schemas.openxmlformats.org/package/2006/relationships"
DOC = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"


def content_types(shared):
    return ('<?xml version="1.0" encoding="UTF-8"?>'
            '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
            '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
            '<Default Extension="xml" ContentType="application/xml"/>'
            '<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>'
            '<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>'
            + ('<Override PartName="/xl/sharedStrings.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/>'
               if shared else "")
            + "</Types>").encode()


def workbook_parts(z, shared=False, sheet_target="worksheets/sheet1.xml"):
    z.add("[Content_Types].xml", content_types(shared))
    z.add("_rels/.rels", ('<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="%s">'
                          '<Relationship Id="rId1" Type="%s/officeDocument" Target="xl/workbook.xml"/>'
                          "</Relationships>" % (PKG, DOC)).encode())
    z.add("xl/workbook.xml", ('<?xml version="1.0" encoding="UTF-8"?><workbook %s %s><sheets>'
                              '<sheet name="Taulukko1" sheetId="1" r:id="rId1"/></sheets></workbook>'
                              % (NS, RNS)).encode())
    rels = '<Relationship Id="rId1" Type="%s/worksheet" Target="%s"/>' % (DOC, sheet_target)
    if shared:
        rels += '<Relationship Id="rId2" Type="%s/sharedStrings" Target="sharedStrings.xml"/>' % DOC
    z.add("xl/_rels/workbook.xml.rels", ('<?xml version="1.0" encoding="UTF-8"?>'
                                         '<Relationships xmlns="%s">%s</Relationships>'
                                         % (PKG, rels)).encode())


SHEET_HEAD = ('<?xml version="1.0" encoding="UTF-8"?><worksheet %s><sheetData>' % NS).encode()
SHEET_TAIL = b"</sheetData></worksheet>"
ONE_ROW = b'<row r="1"><c r="A1" t="inlineStr"><is><t>Nimi</t></is></c></row>'


def xlsx(path, sheet=None, sheet_repeat=None, shared_repeat=None, sheet_target=None):
    z = Zip(path)
    workbook_parts(z, shared=shared_repeat is not None,
                   **({"sheet_target": sheet_target} if sheet_target else {}))
    if sheet_repeat:
        z.add_repeat("xl/worksheets/sheet1.xml", *sheet_repeat)
    else:
        z.add("xl/worksheets/sheet1.xml", sheet if sheet is not None else SHEET_HEAD + ONE_ROW + SHEET_TAIL)
    if shared_repeat:
        z.add_repeat("xl/sharedStrings.xml", *shared_repeat)
    return z


def long_attribute(path, count):
    xlsx(path, sheet_repeat=(SHEET_HEAD + b'<row r="1"><c r="A1" t="inlineStr" x="', letters(MIB),
                             count // MIB, b'"><is><t>x</t></is></c></row>' + SHEET_TAIL)).close()


def huge_comment(path, count):
    xlsx(path, sheet_repeat=(SHEET_HEAD + ONE_ROW + b"<!--", letters(MIB), count // MIB,
                             b"-->" + SHEET_TAIL)).close()


def shared_strings(path, count, item, variants):
    head = ('<?xml version="1.0" encoding="UTF-8"?><sst %s count="%d" uniqueCount="%d">'
            % (NS, count, count)).encode()
    per_chunk = 65536
    sheet = SHEET_HEAD + b'<row r="1"><c r="A1" t="s"><v>0</v></c></row>' + SHEET_TAIL
    z = Zip(path)
    workbook_parts(z, shared=True)
    z.add("xl/worksheets/sheet1.xml", sheet)
    z.add_repeat("xl/sharedStrings.xml", head, sprinkled(item, variants, per_chunk, 8),
                 count // per_chunk, item * (count % per_chunk) + b"</sst>")
    z.close()


def row_numbered_at_the_end(path):
    rows = b'<row r="9223372036854775807"><c t="inlineStr"><is><t>viimeinen</t></is></c></row>'
    rows += b'<row><c t="inlineStr"><is><t>sen jalkeen</t></is></c></row>' * 3
    xlsx(path, sheet=SHEET_HEAD + rows + SHEET_TAIL).close()


def escaping_target(path):
    xlsx(path, sheet_target="..//../x").close()


def zip_bomb_xlsx(path, gib):
    xlsx(path, sheet_repeat=(SHEET_HEAD + ONE_ROW, b" " * MIB, gib * 1024, SHEET_TAIL)).close()


def many_entries(path, count):
    z = xlsx(path)
    for i in range(count):
        z.add("x/%d" % i, b"", stored=True)
    z.close()


# ---- .ods ----------------------------------------------------------------------------

ODS_HEAD = (b'<?xml version="1.0" encoding="UTF-8"?>'
            b'<office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"'
            b' xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"'
            b' xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" office:version="1.2">'
            b'<office:body><office:spreadsheet><table:table table:name="Taulukko1">')
ODS_TAIL = b"</table:table></office:spreadsheet></office:body></office:document-content>"
MANIFEST = (b'<?xml version="1.0" encoding="UTF-8"?><manifest:manifest'
            b' xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0" manifest:version="1.2">'
            b'<manifest:file-entry manifest:full-path="/" manifest:media-type="application/vnd.oasis.opendocument.spreadsheet"/>'
            b'<manifest:file-entry manifest:full-path="content.xml" manifest:media-type="text/xml"/>'
            b"</manifest:manifest>")


def ods(path, head, unit, count, tail):
    z = Zip(path)
    z.add("mimetype", b"application/vnd.oasis.opendocument.spreadsheet", stored=True)
    z.add("META-INF/manifest.xml", MANIFEST)
    z.add_repeat("content.xml", ODS_HEAD + head, unit, count, tail + ODS_TAIL)
    z.close()


def cell(text, repeat):
    return (b'<table:table-cell table:number-columns-repeated="%d" office:value-type="string">'
            b"<text:p>%s</text:p></table:table-cell>" % (repeat, text))


def rows_of_a_million_cells(path, rows):
    row = b"<table:table-row>" + cell(b"x", 1000000) + b"</table:table-row>"
    ods(path, b"", row * 64, rows // 64, b"")


def repeated_row_of_a_million_cells(path):
    """One row element of 1 M cells, each of its own, repeated 16,381 times."""
    item = b"<table:table-cell><text:p>x</text:p></table:table-cell>"
    variants = [b"<table:table-cell><text:p>%c</text:p></table:table-cell>" % c
                for c in b"abcdefghijklmnopqrstuvwyz"]
    ods(path, b'<table:table-row table:number-rows-repeated="16381">',
        sprinkled(item, variants, 1000000, 8), 1, b"</table:table-row>")


def rows_past_every_limit(path):
    first = (b'<table:table-row table:number-rows-repeated="%d"><table:table-cell/></table:table-row>'
             % 0x7FFFFFF0)
    empty = b'<table:table-row table:number-rows-repeated="%d"/>' % (1 << 40)
    variants = [b'<table:table-row  table:number-rows-repeated="%d"/>' % (1 << 40),
                b'<table:table-row table:number-rows-repeated="%d" />' % (1 << 40)]
    last = b"<table:table-row>" + cell(b"loppu", 1) + b"</table:table-row>"
    per_unit = 4096
    ods(path, first, sprinkled(empty, variants, per_unit, 4), (1 << 23) // per_unit, last)


def zip_bomb_ods(path, gib):
    ods(path, b"<table:table-row>" + cell(b"x", 1) + b"</table:table-row>", b" " * MIB, gib * 1024, b"")


# ---- .num ----------------------------------------------------------------------------

def num_file(path, head, unit, count):
    with open(path, "wb") as f:
        f.write(head)
        for _ in range(count):
            f.write(unit)


# ---- the picture ---------------------------------------------------------------------

class Bits:
    """Entropy-coded bits of a JPEG scan: 0xFF bytes stuffed, the last byte padded
    with ones."""

    def __init__(self):
        self.out = bytearray()
        self.acc = 0
        self.n = 0

    def put(self, value, length):
        self.acc = (self.acc << length) | value
        self.n += length
        while self.n >= 8:
            self.n -= 8
            byte = (self.acc >> self.n) & 0xFF
            self.out.append(byte)
            if byte == 0xFF:
                self.out.append(0)
        self.acc &= (1 << self.n) - 1

    def end(self):
        if self.n:
            self.put((1 << (8 - self.n)) - 1, 8 - self.n)
        return bytes(self.out)


def segment(marker, payload):
    return struct.pack(">BBH", 0xFF, marker, len(payload) + 2) + payload


def many_scans(path, scans, width, height):
    """A progressive JPEG of width x height grey pixels (YCbCr), written here
    scan by scan, every scan a valid step of the progression: one DC scan, then AC scans
    of one coefficient of one component each, first at point transform 13, then refined
    bit by bit. The picture is flat, so that an AC scan is a few end-of-band runs (a few
    hundred bytes), though a decoder goes over every block of its component in it."""
    blocks = (width // 8) * (height // 8)
    components = (1, 2, 3)
    head = b"\xff\xd8"
    head += segment(0xDB, b"\x00" + b"\x01" * 64)
    head += segment(0xC2, struct.pack(">BHHB", 8, height, width, len(components))
                    + b"".join(struct.pack(">BBB", c, 0x11, 0) for c in components))
    # DC: one code, "0", for a difference of category 0. AC: the 15 end-of-band runs,
    # 4 bits each.
    head += segment(0xC4, b"\x00" + bytes([1] + [0] * 15) + b"\x00")
    eob_symbols = bytes(r << 4 for r in range(15))
    head += segment(0xC4, b"\x10" + bytes([0, 0, 0, 15] + [0] * 12) + eob_symbols)
    body = bytearray()
    dc = Bits()
    for _ in range(blocks * len(components)):
        dc.put(0, 1)
    body += segment(0xDA, bytes([len(components)]) + b"".join(bytes([c, 0]) for c in components)
                    + b"\x00\x00\x00") + dc.end()
    # Every AC scan: the whole component's blocks as end-of-band runs of at most 32,767.
    ac = Bits()
    left = blocks
    while left:
        run = min(left, 32767)
        r = run.bit_length() - 1
        ac.put(r, 4)  # the code of symbol r << 4 is r
        ac.put(run - (1 << r), r)
        left -= run
    ac_data = ac.end()
    made = 1
    for component in components:
        for k in range(1, 64):
            for al in range(13, -1, -1):
                if made == scans:
                    break
                ah = 0 if al == 13 else al + 1
                body += segment(0xDA, struct.pack(">BBBBBB", 1, component, 0x00, k, k,
                                                  (ah << 4) | al)) + ac_data
                made += 1
    with open(path, "wb") as f:
        f.write(head + bytes(body) + b"\xff\xd9")


# ---- the cases -----------------------------------------------------------------------

def main():
    folder = sys.argv[1]

    def at(name):
        return os.path.join(folder, name)

    cases = [
        ("xlsx: one attribute of 500 M letters", "catalogue", "attribute500M.xlsx",
         lambda p: long_attribute(p, 500 * MIB)),
        ("xlsx: one attribute of 64 M letters", "catalogue", "attribute64M.xlsx",
         lambda p: long_attribute(p, 64 * MIB)),
        ("xlsx: one XML comment of 400 M letters", "catalogue", "comment400M.xlsx",
         lambda p: huge_comment(p, 400 * MIB)),
        ("ods: 4,096 rows, each a cell repeated 1 M times", "catalogue", "cells1M.ods",
         lambda p: rows_of_a_million_cells(p, 4096)),
        ("ods: a row of 1 M cells repeated 16,381 times", "catalogue", "row1Mx16381.ods",
         repeated_row_of_a_million_cells),
        ("ods: rows repeated 0x7FFFFFF0, then 2^23 x 2^40", "catalogue", "rows2p40.ods",
         rows_past_every_limit),
        ('xlsx: relationship Target="..//../x"', "catalogue", "target.xlsx", escaping_target),
        ("xlsx: row 2^63-1, then unnumbered rows", "catalogue", "row2p63.xlsx",
         row_numbered_at_the_end),
        ("xlsx: 90 M empty shared strings", "catalogue", "sst90M.xlsx",
         lambda p: shared_strings(p, 90000000, b"<si/>", [b"<si />", b"<si  />"])),
        ("xlsx: 30 M short shared strings", "catalogue", "sst30M.xlsx",
         lambda p: shared_strings(p, 30000000, b"<si><t>x</t></si>",
                                  [b"<si><t>%c</t></si>" % c for c in b"abcdefghijklmnopqrstuvwyz"])),
        ("xlsx: zip bomb, a sheet of 10 GiB", "catalogue", "bomb10G.xlsx",
         lambda p: zip_bomb_xlsx(p, 10)),
        ("ods: zip bomb, content of 10 GiB", "catalogue", "bomb10G.ods",
         lambda p: zip_bomb_ods(p, 10)),
        ("xlsx: 1 M zip entries", "catalogue", "entries1M.xlsx",
         lambda p: many_entries(p, 1000000)),
        (".num: 100 M empty lines", "catalogue", "lines100M.num",
         lambda p: num_file(p, b"100\r\n", b"\n" * MIB, 100)),
        (".num: a widths line of 200 MB", "catalogue", "widths200M.num",
         lambda p: num_file(p, b"", b"1\t" * (MIB // 2), 200)),
        (".num: 1 M columns", "catalogue", "columns1M.num",
         lambda p: num_file(p, b"100\r\n", b"a\t" * 1000000, 1)),
        ("FIFO as x.csv", "catalogue", "fifo/x.csv", lambda p: os.mkfifo(p)),
        ("FIFO as x.xlsx", "catalogue", "fifo/x.xlsx", lambda p: os.mkfifo(p)),
        ("/dev/zero as x.csv", "catalogue", "zero/x.csv", lambda p: os.symlink("/dev/zero", p)),
        ("/dev/zero as x.xlsx", "catalogue", "zero/x.xlsx", lambda p: os.symlink("/dev/zero", p)),
        # Its coefficients fit the 768 MiB that the decoder allows them.
        ("progressive JPEG 16384 x 7680, 1,000 scans", "picture", "scans1000.jpg",
         lambda p: many_scans(p, 1000, 16384, 7680)),
    ]
    wanted = set(sys.argv[2:])
    for name, kind, file, make in cases:
        if wanted and file not in wanted:
            continue
        path = at(file)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        if os.path.lexists(path):
            os.remove(path)
        make(path)
        print("%s\t%s\t%s" % (name, kind, path), flush=True)


if __name__ == "__main__":
    main()
