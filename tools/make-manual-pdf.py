#!/usr/bin/env python3
"""Writes a one-page PDF operation manual from a plain-text source.

usage: make-manual-pdf.py <source.txt> <output.pdf> <en|ja>

The first line of the source is the title; the rest are body lines. English
uses the standard Helvetica fonts; Japanese uses the standard CJK font
HeiseiKakuGo-W5 with the UniJIS-UCS2-H encoding, which PDF readers provide
without embedding. The file is written to a temporary name and renamed.
"""
import os
import sys


def pdf_text(s, japanese):
    if japanese:
        return "<" + s.encode("utf-16-be").hex().upper() + ">"
    escaped = s.replace("\\", "\\\\").replace("(", "\\(").replace(")", "\\)")
    return "(" + escaped.encode("latin-1", "replace").decode("latin-1") + ")"


def wrapped(line, em_per_line):
    """Splits a line so each piece fits the page, counting ASCII as half an em."""
    pieces, current, width = [], "", 0.0
    for ch in line:
        w = 0.5 if ord(ch) < 128 else 1.0
        if width + w > em_per_line and current:
            pieces.append(current)
            current, width = "", 0.0
        current += ch
        width += w
    return pieces + [current]


def build(lines, japanese):
    title, body = lines[0], lines[1:]
    if japanese:
        body = [piece for line in body for piece in (
            [line] if line.startswith("# ") else wrapped(line, 45))]
    ops = ["BT", "/F2 20 Tf", "56 780 Td", pdf_text(title, japanese) + " Tj", "ET"]
    y = 744
    for line in body:
        if y < 60:
            break
        size, font = (13, "/F2") if line.startswith("# ") else (10.5, "/F1")
        text = line[2:] if line.startswith("# ") else line
        if line.startswith("# "):
            y -= 6
        ops += ["BT", f"{font} {size} Tf", f"56 {y} Td", pdf_text(text, japanese) + " Tj", "ET"]
        y -= size + 5
    content = "\n".join(ops).encode("latin-1")

    if japanese:
        fonts = [
            b"<< /Type /Font /Subtype /Type0 /BaseFont /HeiseiKakuGo-W5 /Encoding /UniJIS-UCS2-H "
            b"/DescendantFonts [7 0 R] >>",
            b"<< /Type /Font /Subtype /Type0 /BaseFont /HeiseiKakuGo-W5 /Encoding /UniJIS-UCS2-H "
            b"/DescendantFonts [7 0 R] >>",
            b"<< /Type /Font /Subtype /CIDFontType0 /BaseFont /HeiseiKakuGo-W5 "
            b"/CIDSystemInfo << /Registry (Adobe) /Ordering (Japan1) /Supplement 2 >> "
            b"/FontDescriptor 8 0 R /DW 1000 /W [1 95 500] >>",
            b"<< /Type /FontDescriptor /FontName /HeiseiKakuGo-W5 /Flags 4 "
            b"/FontBBox [-92 -250 1010 922] /ItalicAngle 0 /Ascent 880 /Descent -120 "
            b"/CapHeight 700 /StemV 80 >>",
        ]
    else:
        fonts = [
            b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
            b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /Encoding /WinAnsiEncoding >>",
        ]

    objects = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] "
        b"/Resources << /Font << /F1 5 0 R /F2 6 0 R >> >> /Contents 4 0 R >>",
        b"<< /Length %d >>\nstream\n" % len(content) + content + b"\nendstream",
    ] + fonts

    out = bytearray(b"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n")
    offsets = []
    for number, body_bytes in enumerate(objects, start=1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % number + body_bytes + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    for offset in offsets:
        out += b"%010d 00000 n \n" % offset
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    return bytes(out)


def main():
    source, target, language = sys.argv[1:4]
    with open(source, encoding="utf-8") as f:
        lines = [line.rstrip("\n") for line in f]
    data = build(lines, language == "ja")
    os.makedirs(os.path.dirname(target) or ".", exist_ok=True)
    temporary = target + ".tmp"
    with open(temporary, "wb") as f:
        f.write(data)
    os.replace(temporary, target)


if __name__ == "__main__":
    main()
