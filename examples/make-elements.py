#!/usr/bin/env python3
"""Writes examples/elements.dat and input/standard_elements.cpp, the standard
element table of molray --elements, from two public tables:

- the radius: the van der Waals radius in Angstrom of gemmi's element table
  (function vdw_radius in /usr/include/gemmi/elem.hpp, Debian package
  gemmi-dev), as its decimal text stands there;
- the covalent radius, which decides the bonds of --style: gemmi's table of
  covalent radii in Angstrom (function covalent_radius in the same file,
  Cordero et al. 2008), as its decimal text stands there, so 0.31 and not
  the float's 0.3100000023841858;
- the colour: the element colours of Jmol (its table argbsCpk), each
  component the hex byte / 255. Jmol's table ends at Mt (109); the
  elements after it take Jmol's colour for an element it does not know.

Both files give every number as the same decimal text, the shortest that
reads back as the double it stands for, so the program's built-in table and
the file read with --elements=examples/elements.dat hold the same doubles.

    python3 examples/make-elements.py [path/to/elem.hpp]

Run from the source tree's top folder; the files are kept in the tree, so a
build needs neither gemmi nor this script.
"""
import re
import sys

GEMMI = sys.argv[1] if len(sys.argv) > 1 else "/usr/include/gemmi/elem.hpp"

# Jmol's colours, 0xRRGGBB, for the elements 1 (H) to 109 (Mt).
JMOL = """
FFFFFF D9FFFF CC80FF C2FF00 FFB5B5 909090 3050F8 FF0D0D 90E050 B3E3F5
AB5CF2 8AFF00 BFA6A6 F0C8A0 FF8000 FFFF30 1FF01F 80D1E3 8F40D4 3DFF00
E6E6E6 BFC2C7 A6A6AB 8A99C7 9C7AC7 E06633 F090A0 50D050 C88033 7D80B0
C28F8F 668F8F BD80E3 FFA100 A62929 5CB8D1 702EB0 00FF00 94FFFF 94E0E0
73C2C9 54B5B5 3B9E9E 248F8F 0A7D8C 006985 C0C0C0 FFD98F A67573 668080
9E63B5 D47A00 940094 429EB0 57178F 00C900 70D4FF FFFFC7 D9FFC7 C7FFC7
A3FFC7 8FFFC7 61FFC7 45FFC7 30FFC7 1FFFC7 00FF9C 00E675 00D452 00BF38
00AB24 4DC2FF 4DA6FF 2194D6 267DAB 266696 175487 D0D0E0 FFD123 B8B8D0
A6544D 575961 9E4FB5 AB5C00 754F45 428296 420066 007D00 70ABFA 00BAFF
00A1FF 008FFF 0080FF 006BFF 545CF2 785CE3 8A4FE3 A136D4 B31FD4 B31FBA
B30DA6 BD0D87 C70066 CC0059 D1004F D90045 E00038 E6002E EB0026
""".split()
JMOL_UNKNOWN = "FF1493"  # Jmol's colour for an element it has no colour for


def gemmi_radii(path, function):
    text = open(path).read()
    body = re.search(function + r"\(El el\)\s*\{.*?radii\[\]\s*=\s*\{(.*?)\};", text, re.S).group(1)
    pairs = re.findall(r"/\*\s*(\w+)\s*\*/\s*([0-9.]+)f", body)
    # X (unknown) first, then H .. Og, then D and the end marker.
    symbols = [s for s, _ in pairs]
    assert symbols[0] == "X" and symbols[118] == "Og", symbols
    return [(s, r) for s, r in pairs[1:119]]


def program_symbols():
    """The symbols the program reads a table's elements by (scene/elements.h)."""
    text = open("scene/elements.h").read()
    body = re.search(r"element_symbols = \{(.*?)\};", text, re.S).group(1)
    return re.findall(r'"(\w*)"', body)[1:]


def main():
    radii = gemmi_radii(GEMMI, "vdw_radius")
    covalent = gemmi_radii(GEMMI, "covalent_radius")
    assert [s for s, _ in radii] == program_symbols(), "gemmi's symbols differ from scene/elements.h"
    assert [s for s, _ in covalent] == program_symbols(), "gemmi's covalent symbols differ from scene/elements.h"
    assert len(JMOL) == 109
    colours = JMOL + [JMOL_UNKNOWN] * (118 - len(JMOL))
    rows = []
    for code, ((symbol, radius), (_, bond), hexrgb) in enumerate(zip(radii, covalent, colours), start=1):
        rgb = [repr(int(hexrgb[i:i + 2], 16) / 255) for i in (0, 2, 4)]
        rows.append((code, symbol, radius, rgb, bond))

    with open("examples/elements.dat", "w") as out:
        out.write("# The standard element table: what molray --elements uses without a file.\n"
                  "# element, radius (van der Waals, Angstrom), red, green, blue (0 to 1),\n"
                  "# and the covalent radius (Angstrom) that bonds are found by; a line may\n"
                  "# leave it out, and the element then keeps this one.\n"
                  "# Made by examples/make-elements.py; examples/SOURCES.md says where the\n"
                  "# numbers come from. Copy it and change the lines you need.\n")
        for code, symbol, radius, rgb, bond in rows:
            out.write(f"{symbol:<2}  {radius}  {rgb[0]:<20} {rgb[1]:<20} {rgb[2]:<20} {bond}  # {code}\n")

    with open("input/standard_elements.cpp", "w") as out:
        out.write("// Made by examples/make-elements.py, with examples/elements.dat: the same\n"
                  "// decimal text, so the same doubles. Do not edit; run the script.\n"
                  "#include \"input/standard_elements.h\"\n\n"
                  "namespace molray {\n\n"
                  "const std::array<StandardElement, max_element_code> standard_elements = {{\n")
        for code, symbol, radius, rgb, bond in rows:
            out.write(f"    {{{radius}, {{{rgb[0]}, {rgb[1]}, {rgb[2]}}}, {bond}}},  // {code} {symbol}\n")
        out.write("}};\n\n}  // namespace molray\n")


main()
