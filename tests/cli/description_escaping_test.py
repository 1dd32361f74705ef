#!/usr/bin/env python3
"""ovix-cli --description: the X3D element parsed back by a real XML parser (xml.etree from
Python's standard library) must give the text unchanged, and the VRML string must carry it
with '"' and '\\' escaped. Usage: description_escaping_test.py OVIX_CLI"""
import subprocess
import sys
import xml.etree.ElementTree as ET

CLI = sys.argv[1]
CAMERA = ["3 3 6", "-7 -4 5", "1 2 0"]

# (description, its VRML string)
ROWS = [
    ("Hall", '"Hall"'),
    ("", '""'),
    ('say "hi"', r'"say \"hi\""'),
    ("C:\\scenes\\", r'"C:\\scenes\\"'),
    ('\\"', r'"\\\""'),
    ("it's <b> & </b> > 'x'", '"it\'s <b> & </b> > \'x\'"'),
    ("&amp; &#39; &lt;", '"&amp; &#39; &lt;"'),
    ("Größe · 東京 · 🎥", '"Größe · 東京 · 🎥"'),
    ("  spaces  kept  ", '"  spaces  kept  "'),
    ("-starts with a dash", '"-starts with a dash"'),
    # The characters either side of those XML refuses (U+D800-DFFF, U+FFFE, U+FFFF).
    ("\ud7ff \ue000 \ufffd \U00010000 \U0010ffff", '"\ud7ff \ue000 \ufffd \U00010000 \U0010ffff"'),
]

failures = []


def run(args):
    r = subprocess.run([CLI] + args, capture_output=True)
    if r.returncode != 0 or r.stderr:
        failures.append(f"{args}: status {r.returncode}, {r.stderr!r}")
    return r.stdout.decode("utf-8")


for text, vrml in ROWS:
    line = run(["--description", text, "--fov", "0.8"] + CAMERA)
    expected = ("Viewpoint { position 3 3 6 orientation -0.36 0.90 0.24 1.55 fieldOfView 0.80 "
                f"description {vrml} }}\n")
    if line != expected:
        failures.append(f"VRML for {text!r}: {line!r}, expected {expected!r}")

    element = run(["--x3d", "--center-of-rotation", "--description", text, "--fov", "0.8"] + CAMERA)
    if not element.endswith("/>\n") or "\n" in element[:-1]:
        failures.append(f"X3D for {text!r} is not one element on one line: {element!r}")
        continue
    try:
        node = ET.fromstring(element)
    except ET.ParseError as error:
        failures.append(f"X3D for {text!r} does not parse ({error}): {element!r}")
        continue
    expected_attributes = {
        "position": "3 3 6",
        "orientation": "-0.36 0.90 0.24 1.55",
        "centerOfRotation": "-7 -4 5",
        "fieldOfView": "0.80",
        "description": text,
    }
    if node.tag != "Viewpoint" or node.attrib != expected_attributes:
        failures.append(f"X3D for {text!r} reads back as {node.tag} {node.attrib!r}")
    # The fields come in a fixed order.
    order = [element.index(name + "='") for name in expected_attributes]
    if order != sorted(order):
        failures.append(f"X3D fields out of order: {element!r}")

for failure in failures:
    print("FAIL:", failure)
print(f"{len(ROWS)} descriptions, {len(failures)} failures")
sys.exit(1 if failures else 0)
