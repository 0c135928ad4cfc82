"""What the generators share about the CSV files they write: the closing
line "# NAME: N rows, CRC-32 xxxxxxxx" (the row count and the CRC-32, zlib's
polynomial, of every byte before it; the library's loaders check both), and
the --check comparison of generated texts with the files on disk."""

import os
import zlib

CLOSING_FORMAT = "# {name}: {rows} rows, CRC-32 {crc:08x}\n"


def closing_line(name, text, rows):
    """The last line of the file `name` whose lines before it are `text`
    holding `rows` rows."""
    return CLOSING_FORMAT.format(name=name, rows=rows, crc=zlib.crc32(text.encode("utf-8")))


def stale_files(out_dir, contents):
    """The names of `contents` (name -> text) whose file in out_dir is
    missing or differs byte for byte."""
    stale = []
    for name, text in contents.items():
        try:
            with open(os.path.join(out_dir, name), encoding="utf-8", newline="") as f:
                current = f.read()
        except OSError:
            current = None
        if current != text:
            stale.append(name)
    return stale
