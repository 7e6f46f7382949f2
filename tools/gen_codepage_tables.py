#!/usr/bin/env python3
"""Writes the table-driven converters' code tables into src/encoding/tables/*.inc.

Usage: python3 tools/gen_codepage_tables.py [OUTPUT_DIR]   (default: src/encoding/tables)

Every table has 256 entries indexed by byte: the UTF-16 unit the byte stands for, or 0xFFFD where
it stands for none. The standard code pages come from Python's own codecs (built from the Unicode
Consortium's mapping files); the printer's own tables are the explicit rows below, together with
the few places where a table departs from its standard. Only the standard library is used, and the
output depends on nothing but this file, so CI can rerun it and compare (tools/check-generated.sh).
"""

import codecs
import os
import sys
import unicodedata

COMMAND = "python3 tools/gen_codepage_tables.py src/encoding/tables"
NONE = 0xFFFD


def ascii_half():
    """A table whose bytes 0x00-0x7F stand for U+0000-U+007F and whose upper half is empty."""
    return list(range(0x80)) + [NONE] * 0x80


def from_codec(name):
    """The codec's single-byte decoding; a byte the codec refuses has no character."""
    table = []
    for b in range(256):
        try:
            text = codecs.decode(bytes([b]), name)
        except UnicodeDecodeError:
            table.append(NONE)
            continue
        if len(text) != 1:
            raise SystemExit("%s: byte 0x%02X decodes to %d characters" % (name, b, len(text)))
        table.append(ord(text))
    return table


def put(table, first, units):
    for i, u in enumerate(units):
        table[first + i] = u


def span(first_unit, last_unit):
    return list(range(first_unit, last_unit + 1))


def hexwords(text):
    return [int(w, 16) for w in text.split()]


# --- DOS and ISO ---------------------------------------------------------------------------------

DOS_CODECS = [
    (437, "cp437", "United States"),
    (737, "cp737", "Greek"),
    (775, "cp775", "Baltic"),
    (850, "cp850", "Western European"),
    (852, "cp852", "Central European"),
    (855, "cp855", "Cyrillic"),
    (857, "cp857", "Turkish"),
    (858, "cp858", "code page 850 with the euro sign"),
    (860, "cp860", "Portuguese"),
    (862, "cp862", "Hebrew"),
    (863, "cp863", "Canadian French"),
    (865, "cp865", "Nordic"),
    (866, "cp866", "Cyrillic"),
]


def greek_928():
    table = from_codec("iso8859_7")
    # The printer's Greek table has no C1 control codes.
    put(table, 0x80, [NONE] * 0x20)
    return table


# --- Windows -------------------------------------------------------------------------------------

WINDOWS_CODECS = [
    (1250, "Central European"),
    (1251, "Cyrillic"),
    (1252, "Western European"),
    (1253, "Greek"),
    (1254, "Turkish"),
    (1255, "Hebrew"),
    (1256, "Arabic"),
    (1257, "Baltic"),
    (1258, "Vietnamese"),
]

# --- Vietnamese ----------------------------------------------------------------------------------

# VISCII: the six capitals it places among the C0 codes, then bytes 0x80-0xFF in order.
VISCII_LOW = {0x02: 0x1EB2, 0x05: 0x1EB4, 0x06: 0x1EAA, 0x14: 0x1EF6, 0x19: 0x1EF8, 0x1E: 0x1EF4}
VISCII_HIGH = hexwords("""
    1EA0 1EAE 1EB0 1EB6 1EA4 1EA6 1EA8 1EAC 1EBC 1EB8 1EBE 1EC0 1EC2 1EC4 1EC6 1ED0
    1ED2 1ED4 1ED6 1ED8 1EE2 1EDA 1EDC 1EDE 1ECA 1ECE 1ECC 1EC8 1EE6 0168 1EE4 1EF2
    00D5 1EAF 1EB1 1EB7 1EA5 1EA7 1EA9 1EAD 1EBD 1EB9 1EBF 1EC1 1EC3 1EC5 1EC7 1ED1
    1ED3 1ED5 1ED7 1EE0 01A0 1ED9 1EDD 1EDF 1ECB 1EF0 1EE8 1EEA 1EEC 01A1 1EDB 01AF
    00C0 00C1 00C2 00C3 1EA2 0102 1EB3 1EB5 00C8 00C9 00CA 1EBA 00CC 00CD 0128 1EF3
    0110 1EE9 00D2 00D3 00D4 1EA1 1EF7 1EEB 1EED 00D9 00DA 1EF9 1EF5 00DD 1EE1 01B0
    00E0 00E1 00E2 00E3 1EA3 0103 1EEF 1EAB 00E8 00E9 00EA 1EBB 00EC 00ED 0129 1EC9
    0111 1EF1 00F2 00F3 00F4 00F5 1ECF 1ECD 1EE5 00F9 00FA 0169 1EE7 00FD 1EE3 1EEE
""")


def viscii():
    table = list(range(0x80)) + VISCII_HIGH
    for b, u in VISCII_LOW.items():
        table[b] = u
    return table


# The lower-case TCVN 5712:1993 table, bytes 0xA0-0xFF; "-" for no character.
TCVN3_LOWER_HIGH = """
    -    -    -    -    -    -    -    -    0103 00E2 00EA 00F4 01A1 01B0 0111 -
    -    -    -    -    -    00E0 1EA3 00E3 00E1 1EA1 -    1EB1 1EB3 1EB5 1EAF -
    -    -    -    -    -    -    1EB7 1EA7 1EA9 1EAB 1EA5 1EAD 00E8 -    1EBB 1EBD
    00E9 1EB9 1EC1 1EC3 1EC5 1EBF 1EC7 00EC 1EC9 -    -    -    0129 00ED 1ECB 00F2
    -    1ECF 00F5 00F3 1ECD 1ED3 1ED5 1ED7 1ED1 1ED9 1EDD 1EDF 1EE1 1EDB 1EE3 00F9
    -    1EE7 0169 00FA 1EE5 1EEB 1EED 1EEF 1EE9 1EF1 1EF3 1EF7 1EF9 00FD 1EF5 -
"""


def tcvn3_lower():
    table = ascii_half()
    words = TCVN3_LOWER_HIGH.split()
    assert len(words) == 0x60
    put(table, 0xA0, [NONE if w == "-" else int(w, 16) for w in words])
    return table


def tcvn3_upper():
    lower = tcvn3_lower()
    table = ascii_half()
    for b in range(0x80, 0x100):
        if lower[b] != NONE:
            table[b] = ord(chr(lower[b]).upper())
    # The capitals of these three letters sit at their own standard bytes, not at the lower case's.
    for b in (0xA8, 0xA9, 0xAE):
        table[b] = NONE
    table[0xA1] = 0x0102
    table[0xA2] = 0x00C2
    table[0xA7] = 0x0110
    return table


# The pairs that the VISCII converter joins: base letter, then one of the five tone marks.
VIET_BASES = hexwords("0041 0045 0049 004F 0055 0059 0061 0065 0069 006F 0075 0079 "
                      "00C2 00CA 00D4 00E2 00EA 00F4 0102 0103 01A0 01A1 01AF 01B0")
VIET_MARKS = hexwords("0300 0301 0303 0309 0323")


def viet_compositions(viscii_table):
    rows = []
    for base in VIET_BASES:
        row = []
        for mark in VIET_MARKS:
            composed = unicodedata.normalize("NFC", chr(base) + chr(mark))
            if len(composed) != 1 or ord(composed) not in viscii_table:
                raise SystemExit("U+%04X U+%04X does not compose into a VISCII letter" % (base, mark))
            row.append(ord(composed))
        rows.append(row)
    return rows


# --- Katakana, Thai, Khmer -----------------------------------------------------------------------


def katakana():
    table = ascii_half()
    put(table, 0x80, span(0x2581, 0x2588))
    put(table, 0x88, hexwords("258F 258E 258D 258C 258B 258A 2589"))
    put(table, 0x8F, hexwords("253C 253B 2533 252B 2523 2500 2501 2502 2503 250F 2513 2517 251B"))
    put(table, 0x9C, span(0x256D, 0x2570))
    # JIS X 0201 katakana at their own bytes, as the full-width forms of the half-width codec letters.
    for b in range(0xA1, 0xE0):
        half = codecs.decode(bytes([b]), "shift_jis")
        table[b] = ord(unicodedata.normalize("NFKC", half))
    # The sound marks as the spacing forms: NFKC gives the combining ones.
    table[0xDE] = 0x309B
    table[0xDF] = 0x309C
    table[0xE0] = 0x3013
    put(table, 0xE4, span(0x25E2, 0x25E5))
    put(table, 0xE8, hexwords("2660 2665 2666 2663 25CF 25CB 2571 2572 2573"))
    put(table, 0xF1, hexwords("5186 5E74 6708 65E5 6642 5206 79D2 3012 5E02 533A 753A 6751 4EBA 2592"))
    return table


THAI_GRAPHICS = hexwords("250F 2513 2517 251B 2503 2501 2523 252B 253B 2533 254B 25A0")
ARROWS = span(0x2190, 0x2193)


def with_tis620(first, last, table=None):
    """Copies TIS-620's characters at the bytes first..last into the table."""
    table = table or ascii_half()
    tis = from_codec("tis_620")
    for b in range(first, last + 1):
        table[b] = tis[b]
    return table


def thai34():
    table = with_tis620(0xA1, 0xFB)
    put(table, 0x99, hexwords("250F 2513 2517 251B 2503 2523 252B"))
    table[0xA0] = 0x0E40
    put(table, 0xDB, hexwords("2501 253B 2533 254B"))
    return table


def thai31():
    table = with_tis620(0xA1, 0xF9)
    put(table, 0x80, THAI_GRAPHICS)
    put(table, 0x90, [0x0E42, 0x0E43])
    table[0x9F] = 0x0E40
    table[0xFA] = 0x0E5B
    table[0xFF] = 0x0E44
    return table


def thai39():
    table = with_tis620(0xA1, 0xFB)
    put(table, 0x80, THAI_GRAPHICS + ARROWS)
    put(table, 0x90, [0x0E42, 0x0E43])
    table[0x9F] = 0x0E40
    table[0xEE] = 0x0E44
    return table


def thai23():
    table = ascii_half()
    put(table, 0x80, THAI_GRAPHICS + ARROWS)
    put(table, 0x90, span(0x0E50, 0x0E59))
    put(table, 0x9A, hexwords("0E03 0E05 0E42 0E43 0E44 0E40"))
    put(table, 0xA1, hexwords("0E01 0E02 0E04"))
    put(table, 0xA4, span(0x0E06, 0x0E25))
    put(table, 0xC4, span(0x0E27, 0x0E2E))
    put(table, 0xCC, hexwords("0E30 0E26 0E32 0E33"))
    put(table, 0xD0, span(0x0E40, 0x0E44))
    put(table, 0xD5, hexwords("0E46 0E2F 0E38 0E39"))
    put(table, 0xD9, span(0x0E34, 0x0E37))
    put(table, 0xDD, hexwords("0E31 0E4D 0E47"))
    put(table, 0xE0, span(0x0E48, 0x0E4C))
    table[0xE5] = 0x0E3A
    return table


def khmer():
    table = ascii_half()
    put(table, 0x80, span(0x1780, 0x17E9))
    put(table, 0xF0, span(0x17F0, 0x17F9))
    return table


# --- Output --------------------------------------------------------------------------------------


def check(name, table, ascii_low=True):
    assert len(table) == 256, name
    if ascii_low:
        assert table[:0x80] == list(range(0x80)), name + ": bytes 0x00-0x7F are not ASCII"
    keys = [u for u in table if u != NONE]
    if len(keys) != len(set(keys)) and not name.startswith("kTableThai"):
        raise SystemExit(name + ": a character stands at two bytes")


def char_name(u):
    if u == NONE:
        return "(none)"
    # The frozen 3.2 database, so that a newer Python never changes a comment.
    return unicodedata.ucd_3_2_0.name(chr(u), "U+%04X" % u)


def emit_table(out, name, title, table):
    out.append("// %s" % title)
    out.append("constexpr std::uint16_t %s[256] = {" % name)
    for row in range(0, 0x80, 8):
        units = table[row:row + 8]
        if units == list(range(row, row + 8)):
            out.append("    %s  // 0x%02X" % (" ".join("0x%04X," % u for u in units), row))
        else:
            for b in range(row, row + 8):
                out.append("    0x%04X,  // 0x%02X %s" % (table[b], b, char_name(table[b])))
    for b in range(0x80, 0x100):
        out.append("    0x%04X,  // 0x%02X %s" % (table[b], b, char_name(table[b])))
    out.append("};")
    out.append("")


def write(outdir, filename, about, body):
    lines = ["// Generated by %s; do not edit." % COMMAND, "// " + about, ""] + body
    path = os.path.join(outdir, filename)
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write("\n".join(lines).rstrip("\n") + "\n")


def main(argv):
    default = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src", "encoding", "tables")
    outdir = argv[1] if len(argv) > 1 else default
    if not os.path.isdir(outdir):
        raise SystemExit("no such folder: " + outdir)
    about = "Tables indexed by byte: the UTF-16 unit the byte stands for, 0xFFFD for none."

    body = []
    for code, codec, title in DOS_CODECS:
        table = from_codec(codec)
        check("kTable%d" % code, table)
        emit_table(body, "kTable%d" % code, "Code page %d (%s)" % (code, title), table)
    table = greek_928()
    check("kTable928", table)
    emit_table(body, "kTable928", "ISO/IEC 8859-7:2003 (Greek) without the C1 control codes", table)
    write(outdir, "dos_codepages.inc", about, body)

    body = []
    for code, title in WINDOWS_CODECS:
        table = from_codec("cp%d" % code)
        check("kTable%d" % code, table)
        assert not any(0x80 <= u <= 0x9F for u in table), "C1 control code in cp%d" % code
        emit_table(body, "kTable%d" % code, "Windows code page %d (%s)" % (code, title), table)
    write(outdir, "windows_codepages.inc", about, body)

    body = []
    vis = viscii()
    for name, title, table in [
        ("kTableTcvn3Lower", "TCVN 5712:1993, lower-case letters only", tcvn3_lower()),
        ("kTableTcvn3Upper", "TCVN 5712:1993 capitals, most at the bytes of their lower case", tcvn3_upper()),
        ("kTableViscii", "VISCII", vis),
    ]:
        check(name, table, ascii_low=(name != "kTableViscii"))
        emit_table(body, name, title, table)
    body.append("// The letters that the VISCII converter joins: kVietComposed[base][mark].")
    body.append("constexpr std::uint16_t kVietBases[%d] = {" % len(VIET_BASES))
    for i in range(0, len(VIET_BASES), 12):
        body.append("    %s" % " ".join("0x%04X," % u for u in VIET_BASES[i:i + 12]))
    body.append("};")
    body.append("constexpr std::uint16_t kVietMarks[%d] = {%s};" %
                (len(VIET_MARKS), ", ".join("0x%04X" % u for u in VIET_MARKS)))
    body.append("constexpr std::uint16_t kVietComposed[%d][%d] = {" % (len(VIET_BASES), len(VIET_MARKS)))
    for base, row in zip(VIET_BASES, viet_compositions(vis)):
        body.append("    {%s},  // U+%04X" % (", ".join("0x%04X" % u for u in row), base))
    body.append("};")
    write(outdir, "vietnamese.inc", about, body)

    body = []
    for name, title, table in [
        ("kTableKatakana", "JIS X 0201 katakana as full-width forms, block and box drawing, symbols, kanji",
         katakana()),
        ("kTableThai23", "Thai, a layout of its own with the digits at 0x90-0x99", thai23()),
        ("kTableThai31", "Thai: TIS-620 letters, twelve graphics at 0x80-0x8B", thai31()),
        ("kTableThai34", "Thai: TIS-620 letters, box drawing at 0x99-0x9F and 0xDB-0xDE", thai34()),
        ("kTableThai39", "Thai: TIS-620 letters, graphics and arrows at 0x80-0x8F (also code 35)", thai39()),
        ("kTableKhmer", "Khmer: U+1780-U+17E9 and U+17F0-U+17F9", khmer()),
    ]:
        check(name, table)
        emit_table(body, name, title, table)
    write(outdir, "katakana_thai_khmer.inc", about, body)

    # The Arabic converter starts from the standard code page 864 and states its own departures.
    body = []
    emit_table(body, "kTable864Standard", "Code page 864 (Arabic) as the standard maps it", from_codec("cp864"))
    write(outdir, "arabic_864.inc", about, body)

    # The Farsi converter takes code page 437's shade, box-drawing and block characters.
    box = from_codec("cp437")[0xB0:0xE0]
    body = ["// Code page 437 at 0xB0-0xDF: shades, box drawing and blocks, indexed by byte - 0xB0.",
            "constexpr std::uint16_t kTable437Box[48] = {"]
    for i in range(0, 48, 8):
        body.append("    %s  // 0x%02X" % (" ".join("0x%04X," % u for u in box[i:i + 8]), 0xB0 + i))
    body.append("};")
    write(outdir, "farsi_437_box.inc", about, body)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
