#!/usr/bin/env python3
"""Turns the device wizard's layout table (DeviceLayout.csv) into C++ at build time.

    make_layout_table.py DeviceLayout.csv OUTPUT.cpp

Every record is checked before anything is written: one record per control id from
4097 to 4230 in id order, whole numbers in every field, x and y 0, and an image that is
a picture of the wizard's list (0 to 22) or -1 for none. A bad table stops the build
with the line that is wrong.
"""
import sys

FIRST_ID = 4097
LAST_ID = 4230
IMAGE_COUNT = 23
COLUMNS = ["id", "x", "y", "width", "height", "anchor_left", "anchor_top", "anchor_right",
           "anchor_bottom", "off_left", "off_top", "off_right", "off_bottom", "image", "control"]


def fail(line_no, message):
    sys.exit(f"DeviceLayout.csv:{line_no}: {message}")


def read_rows(path):
    rows = []
    header_seen = False
    with open(path, encoding="utf-8") as source:
        for line_no, line in enumerate(source, 1):
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            # The last column is a description and may hold commas of its own.
            fields = line.split(",", len(COLUMNS) - 1)
            if not header_seen:
                if fields != COLUMNS:
                    fail(line_no, "the header must be " + ",".join(COLUMNS))
                header_seen = True
                continue
            if len(fields) != len(COLUMNS):
                fail(line_no, f"{len(COLUMNS)} fields expected, {len(fields)} found")
            try:
                numbers = [int(value) for value in fields[:-1]]
            except ValueError:
                fail(line_no, "every field but the description must be a whole number")
            expected_id = FIRST_ID + len(rows)
            if numbers[0] != expected_id:
                fail(line_no, f"id {expected_id} expected, {numbers[0]} found")
            if numbers[1] != 0 or numbers[2] != 0:
                fail(line_no, "x and y are 0 in every record")
            if not -1 <= numbers[13] < IMAGE_COUNT:
                fail(line_no, f"image {numbers[13]} is not a picture of the list (0 to {IMAGE_COUNT - 1}) or -1")
            rows.append((numbers, fields[-1].strip()))
    if not header_seen or not rows or rows[-1][0][0] != LAST_ID:
        sys.exit(f"DeviceLayout.csv: the records must run from {FIRST_ID} to {LAST_ID}")
    return rows


def write_table(rows, path):
    lines = [
        "// Made by gearnook/skin/make_layout_table.py from gearnook/skin/DeviceLayout.csv; edit the table there.",
        '#include "gearnook/GearnookSkin.h"',
        "",
        "#include <iterator>",
        "",
        "namespace gearnook {",
        "",
        "namespace {",
        "",
        "// id, x, y, width, height, anchors (left, top, right, bottom), offsets, skin image, text colours",
        "constexpr SkinLayoutRow kRows[] = {",
    ]
    for numbers, control in rows:
        n = numbers
        lines.append(f"    {{{n[0]}, {n[1]}, {n[2]}, {n[3]}, {n[4]}, {{{n[5]}, {n[6]}, {n[7]}, {n[8]}}}, "
                     f"{{{n[9]}, {n[10]}, {n[11]}, {n[12]}}}, {n[13]}, 0, 0}},  // {control}")
    lines += [
        "};",
        "",
        "static_assert(std::size(kRows) == kDeviceLayoutCount, \"one record for every id from 4097 to 4230\");",
        "",
        "}  // namespace",
        "",
        "std::span<const SkinLayoutRow> DeviceLayoutRows() { return kRows; }",
        "",
        "}  // namespace gearnook",
        "",
    ]
    with open(path, "w", encoding="utf-8") as out:
        out.write("\n".join(lines))


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: make_layout_table.py DeviceLayout.csv OUTPUT.cpp")
    write_table(read_rows(sys.argv[1]), sys.argv[2])


if __name__ == "__main__":
    main()
