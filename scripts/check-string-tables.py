#!/usr/bin/env python3
"""Checks the string tables (resources/Strings.xml, resources/CommonStrings.xml): each is a
well-formed property list in which no dictionary names a key twice. A key given twice is read as
whichever comes last, so two texts written for one key by separate changes would silently hide one.
Prints every duplicate with its path and exits 1 when there is one."""
import sys
import xml.etree.ElementTree as ET
from pathlib import Path

TABLES = ["resources/Strings.xml", "resources/CommonStrings.xml"]


def duplicates(node, path, found):
    children = list(node)
    seen = set()
    for i, child in enumerate(children):
        if child.tag == "key":
            if child.text in seen:
                found.append(f"{path}/{child.text}")
            seen.add(child.text)
        elif child.tag == "dict":
            name = children[i - 1].text if i > 0 and children[i - 1].tag == "key" else ""
            duplicates(child, f"{path}/{name}", found)


def main():
    top = Path(sys.argv[1] if len(sys.argv) > 1 else ".")
    problems = []
    for table in TABLES:
        try:
            root = ET.parse(top / table).getroot()
        except (OSError, ET.ParseError) as error:
            problems.append(f"{table}: {error}")
            continue
        found = []
        for node in root.iter("dict"):
            duplicates(node, "", found)
            break
        problems += [f"{table}: key given twice: {key}" for key in found]
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
