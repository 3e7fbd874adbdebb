#!/usr/bin/python3
"""Cuts the game's font down to the characters its texts use, for the browser build.

    web-font.py FONT OUT SOURCE_DIR...

Every character of the text files under the SOURCE_DIRs (the content's scenes, templates and
records, and the game's sources with their fixed texts), plus printable ASCII, is kept; the
rest of the font (most of its CJK ideographs) is dropped. FONT may be a collection (.ttc): its
first font is cut, and OUT is written as a collection of that one font when it ends in .ttc, so
that the game opens it under the same name as the full one.
"""
import json
import os
import sys

from fontTools import subset
from fontTools.ttLib import TTCollection, TTFont

TEXT_SUFFIXES = (".json", ".scene", ".cfg", ".txt", ".cpp", ".hpp")


def characters(dirs):
    chars = set(range(0x20, 0x7F))
    for top in dirs:
        for root, _, files in os.walk(top):
            for name in files:
                if not name.endswith(TEXT_SUFFIXES):
                    continue
                with open(os.path.join(root, name), encoding="utf-8", errors="ignore") as f:
                    text = f.read()
                chars.update(ord(c) for c in text if ord(c) >= 0x20)
                # Content files may spell their texts as \u escapes.
                try:
                    chars.update(ord(c) for s in strings(json.loads(text)) for c in s)
                except ValueError:
                    pass
    return chars


def strings(value):
    if isinstance(value, str):
        yield value
    elif isinstance(value, dict):
        for k, v in value.items():
            yield k
            yield from strings(v)
    elif isinstance(value, list):
        for v in value:
            yield from strings(v)


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    font_path, out_path, dirs = sys.argv[1], sys.argv[2], sys.argv[3:]
    font = TTFont(font_path, fontNumber=0)
    options = subset.Options()
    options.layout_features = ["*"]
    options.name_IDs = ["*"]
    options.notdef_outline = True
    options.hinting = True
    subsetter = subset.Subsetter(options)
    wanted = characters(dirs)
    subsetter.populate(unicodes=wanted)
    subsetter.subset(font)
    tmp = out_path + ".tmp"
    if out_path.endswith(".ttc"):
        collection = TTCollection()
        collection.fonts.append(font)
        collection.save(tmp)
    else:
        font.save(tmp)
    os.replace(tmp, out_path)
    print(f"web-font: {len(wanted)} characters, {os.path.getsize(out_path)} bytes")


if __name__ == "__main__":
    main()
