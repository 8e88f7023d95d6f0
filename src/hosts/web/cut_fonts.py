#!/usr/bin/python3
"""Cuts font files to the characters the page draws: the texts the game's pictures can
show, the page's own captions and printable ASCII. The glyphs kept are the very outlines
and metrics of the full faces, so every text is drawn as before.
usage: cut_fonts.py TEXTS_FILE PAGE_FILES... -- FONT_IN FONT_OUT [FONT_IN FONT_OUT ...]"""
import sys

from fontTools import subset
from fontTools.ttLib import TTFont

PrintableAscii = range(0x20, 0x7F)


def characters(texts_file, page_files):
    chars = set(PrintableAscii)
    for name in [texts_file] + page_files:
        with open(name, encoding="utf-8") as f:
            chars.update(ord(c) for c in f.read() if c >= " ")
    return chars


def cut(chars, font_in, font_out):
    options = subset.Options()
    # Names and the other tables a browser checks stay, so the CSS menus can use the face too.
    options.name_IDs = ["*"]
    options.name_languages = ["*"]
    options.notdef_outline = True
    options.layout_features = ["*"]
    font = TTFont(font_in)
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=sorted(chars & set(font.getBestCmap())))
    subsetter.subset(font)
    font.save(font_out)


def main(argv):
    if "--" not in argv or (len(argv) - argv.index("--") - 1) % 2 or argv.index("--") < 1:
        sys.exit(__doc__)
    split = argv.index("--")
    chars = characters(argv[0], argv[1:split])
    fonts = argv[split + 1:]
    for i in range(0, len(fonts), 2):
        cut(chars, fonts[i], fonts[i + 1])


if __name__ == "__main__":
    main(sys.argv[1:])
