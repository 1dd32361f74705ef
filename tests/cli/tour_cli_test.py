#!/usr/bin/env python3
"""ovix-cli --tour and --scene FILE --add-tour KEYS as processes: the animation's text in both
encodings, one line and status 1 with nothing on standard output for a wrong tour, and a tour
added to a scene keeps every other byte of it, in place or on standard output.
Usage: tour_cli_test.py OVIX_CLI SCENE_DATA"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ET

CLI, DATA = sys.argv[1], sys.argv[2]
KEYS = "# a quarter turn and a rise\n0 2 10\t0 0 0\t0 1 0\n10 4 0 0 0 0 0 1 0\n\n0 6 -10 0 1 0.5 0 1 0\n"


def run(*args, stdin=""):
    r = subprocess.run([CLI, *args], input=stdin.encode(), capture_output=True, timeout=120)
    return r.returncode, r.stdout.decode(), r.stderr.decode()


def read(path):
    with open(path, "rb") as f:
        return f.read()


def numbers(text):
    return [float(t) for t in re.split(r"[\s,]+", text.strip()) if t]


class Tour(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="ovix-tour-")
        self.keys = os.path.join(self.tmp, "keys.txt")
        with open(self.keys, "w") as f:
            f.write(KEYS)

    def tearDown(self):
        shutil.rmtree(self.tmp, ignore_errors=True)

    def test_vrml_and_x3d_say_the_same_tour(self):
        status, vrml, err = run("--tour", self.keys, "--loop", "--duration", "7.5", "--def", "Walk",
                                "--description", 'a "walk"', "--fov", "0.6")
        self.assertEqual((status, err), (0, ""))
        lines = vrml.splitlines()
        self.assertEqual(len(lines), 8)
        self.assertTrue(lines[0].startswith("DEF Walk Viewpoint { position 0 2 10 orientation "), lines[0])
        self.assertIn('fieldOfView 0.60 description "a \\"walk\\"" }', lines[0])
        self.assertEqual(lines[1], "DEF WalkClock TimeSensor { cycleInterval 7.5 loop TRUE }")
        self.assertEqual(lines[4:], [
            "ROUTE WalkClock.fraction_changed TO WalkPosition.set_fraction",
            "ROUTE WalkClock.fraction_changed TO WalkOrientation.set_fraction",
            "ROUTE WalkPosition.value_changed TO Walk.set_position",
            "ROUTE WalkOrientation.value_changed TO Walk.set_orientation"])
        vrmlKeys = {}
        for line, kind, width in ((lines[2], "PositionInterpolator", 3), (lines[3], "OrientationInterpolator", 4)):
            m = re.fullmatch(r"DEF Walk\w+ " + kind + r" \{ key \[ (.*) \] keyValue \[ (.*) \] \}", line)
            self.assertIsNotNone(m, line)
            keys, values = numbers(m.group(1)), numbers(m.group(2))
            self.assertEqual(len(values), width * len(keys))
            self.assertEqual((keys[0], keys[-1]), (0, 1))
            self.assertEqual(keys, sorted(set(keys)))
            vrmlKeys[kind] = (keys, values)
        # Positions pass through the keys, two decimals as the keys have.
        positions = vrmlKeys["PositionInterpolator"][1]
        self.assertEqual(positions[:3], [0, 2, 10])
        self.assertEqual(positions[-3:], [0, 6, -10])
        self.assertIn(" 10 4 0,", lines[2])

        status, x3d, err = run("--tour", self.keys, "--loop", "--duration", "7.5", "--def", "Walk",
                               "--description", 'a "walk"', "--fov", "0.6", "--x3d")
        self.assertEqual((status, err), (0, ""))
        scene = ET.fromstring("<Scene>" + x3d + "</Scene>")
        kinds = [e.tag for e in scene]
        self.assertEqual(kinds, ["Viewpoint", "TimeSensor", "PositionInterpolator", "OrientationInterpolator"] + ["ROUTE"] * 4)
        self.assertEqual(scene[0].get("description"), 'a "walk"')
        self.assertEqual((scene[1].get("cycleInterval"), scene[1].get("loop")), ("7.5", "true"))
        for element in scene[2:4]:
            keys, values = vrmlKeys[element.tag]
            self.assertEqual(numbers(element.get("key")), keys)
            self.assertEqual(numbers(element.get("keyValue")), values)
        self.assertEqual([(r.get("fromNode"), r.get("toNode"), r.get("toField")) for r in scene[4:]], [
            ("WalkClock", "WalkPosition", "set_fraction"), ("WalkClock", "WalkOrientation", "set_fraction"),
            ("WalkPosition", "Walk", "set_position"), ("WalkOrientation", "Walk", "set_orientation")])

    def test_digits_are_written_everywhere(self):
        status, vrml, _ = run("--tour", self.keys, "--digits", "6")
        self.assertEqual(status, 0)
        position = re.search(r"PositionInterpolator \{ key \[ (.*?) \] keyValue \[ (.*?) \]", vrml)
        orientation = re.search(r"OrientationInterpolator \{ key \[ .*? \] keyValue \[ (.*?) \]", vrml)
        for value in re.split(r"[ ,]+", position.group(2)) + re.split(r"[ ,]+", orientation.group(1)):
            self.assertRegex(value, r"^-?\d+(\.\d{6})?$")

    def test_wrong_tours_say_one_line_and_write_nothing(self):
        cases = [
            ("position on its target", "0 2 10 0 0 0 0 1 0\n1 1 1 1 1 1 0 1 0\n", [],
             r"ovix-cli: line 2: position: equals the target, so the camera has nowhere to look"),
            ("one key", "# just one\n0 2 10 0 0 0 0 1 0\n", [],
             r"ovix-cli: standard input: a tour needs at least two key cameras, got 1"),
            ("eight numbers", "0 2 10 0 0 0 0 1 0\n0 2 10 0 0 0 0 1\n", [],
             r"ovix-cli: line 2: expected nine numbers, got 8"),
            ("zero duration", KEYS, ["--duration", "0"], r"ovix-cli: --duration: expected a positive number of seconds, got '0'"),
            ("negative duration", KEYS, ["--duration", "-3"], r"ovix-cli: --duration: .* got '-3'"),
            ("infinite duration", KEYS, ["--duration", "1e999"], r"ovix-cli: --duration: .* got '1e999'"),
            ("a duration written as 0", KEYS, ["--duration", "1e-12"],
             r"ovix-cli: --duration: '1e-12' would be written as 0 seconds, .*"),
            # Their squared distances overflow: the curves' lengths, and every point on them, are nan.
            ("keys beyond 1e154", "0 0 10 0 0 0 0 1 0\n2e154 0 0  0 0 0  0 1 0\n", [],
             r"ovix-cli: the tour's path cannot be computed: .*"),
        ]
        for label, keys, extra, message in cases:
            with self.subTest(label):
                status, out, err = run("--tour", *extra, stdin=keys)
                self.assertEqual(status, 1)
                self.assertEqual(out, "")
                self.assertEqual(len(err.splitlines()), 1, err)
                self.assertRegex(err.strip(), "^" + message + "$")

    def test_up_along_the_view_is_a_warning(self):
        status, out, err = run("--tour", stdin="0 5 0 0 0 0 0 1 0\n5 5 5 0 0 0 0 1 0\n")
        self.assertEqual(status, 0)
        self.assertIn("DEF Tour Viewpoint", out)
        self.assertEqual(err, "ovix-cli: line 1: up: lies along the view; the camera is not rolled, as the calculator does\n")
        status, out, _ = run("--tour", "--strict", stdin="0 5 0 0 0 0 0 1 0\n5 5 5 0 0 0 0 1 0\n")
        self.assertEqual((status, out), (1, ""))
        # Between the keys: straight over the target, the up along the view (two targets, so the
        # camera does not go round one).
        over = "0 10 -10 0 0 -0.01 0 1 0\n# over the top\n0 10 10 0 0 0 0 1 0\n"
        status, out, err = run("--tour", stdin=over)
        self.assertEqual(status, 0)
        self.assertIn("ROUTE TourOrientation.value_changed TO Tour.set_orientation", out)
        self.assertEqual(err, "ovix-cli: lines 1 to 3: between these keys the view passes along the up, where the "
                              "camera has no roll to keep; written all the same\n")
        status, out, err = run("--tour", "--strict", stdin=over)
        self.assertEqual((status, out, len(err.splitlines())), (1, "", 1))


class AddTour(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="ovix-add-tour-")
        self.keys = os.path.join(self.tmp, "keys.txt")
        with open(self.keys, "w") as f:
            f.write(KEYS)

    def tearDown(self):
        shutil.rmtree(self.tmp, ignore_errors=True)

    def assertOnlyAdded(self, before, after, eol, count=8):
        """after is before with the tour's count lines put in, on lines of their own, with the
        file's line ending; returns them."""
        tour = re.compile(rb"^(DEF Tour\w* |<\w+ DEF='Tour\w*' |ROUTE Tour|<ROUTE fromNode='Tour)")
        lines = after.split(eol.encode())
        added = [line for line in lines if tour.match(line)]
        self.assertEqual(len(added), count, after)
        self.assertEqual(eol.encode().join(line for line in lines if not tour.match(line)), before)
        for line in added:
            self.assertNotIn(b"\n", line)
            self.assertNotIn(b"\r", line)
        return b"\n".join(added)

    def test_in_place_and_on_standard_output_keep_every_other_byte(self):
        for name, eol in (("hall.wrl", "\n"), ("hall.x3dv", "\n"), ("io_hall.x3d", "\n"), ("io_crlf.x3d", "\r\n"),
                          ("absent_crlf.wrl", "\r\n")):
            with self.subTest(name):
                folder = os.path.join(self.tmp, name + ".d")
                os.mkdir(folder)
                path = os.path.join(folder, name)
                shutil.copyfile(os.path.join(DATA, name), path)
                before = read(path)
                r = subprocess.run([CLI, "--scene", path, "--add-tour", self.keys], capture_output=True, timeout=120)
                self.assertEqual((r.returncode, r.stderr), (0, b""))
                self.assertEqual(read(path), before)
                added = self.assertOnlyAdded(before, r.stdout, eol)
                status, out, err = run("--scene", path, "--add-tour", self.keys, "--in-place")
                self.assertEqual((status, out, err), (0, "", ""))
                after = read(path)
                self.assertEqual(after, r.stdout)
                self.assertEqual(os.listdir(folder), [name])
                self.assertIn(b"TourOrientation", added)
                # The listing finds the new Viewpoint; a second tour of the same name is refused.
                status, listing, _ = run("--scene", path)
                self.assertEqual(status, 0)
                self.assertIn("Tour", listing)
                status, out, err = run("--scene", path, "--add-tour", self.keys, "--in-place")
                self.assertEqual((status, out), (1, ""))
                self.assertRegex(err, r"^ovix-cli: .*: the scene already has a node named Tour\n$")
                self.assertEqual(read(path), after)

    def test_bind_puts_the_tour_first_and_starts_it_when_the_scene_loads(self):
        # The scenes' own Viewpoints come first in them; the bound tour's goes before them all, so
        # a browser binds it at load, and its binding starts the clock.
        for name, eol in (("hall.wrl", "\n"), ("hall.x3dv", "\n"), ("io_hall.x3d", "\n"), ("io_crlf.x3d", "\r\n")):
            with self.subTest(name):
                folder = os.path.join(self.tmp, name + ".bind")
                os.mkdir(folder)
                path = os.path.join(folder, name)
                shutil.copyfile(os.path.join(DATA, name), path)
                before = read(path)
                status, listed, _ = run("--scene", path)
                self.assertEqual(status, 0)
                self.assertNotRegex(listed.splitlines()[0], r"^1 Viewpoint DEF Tour")
                status, out, err = run("--scene", path, "--add-tour", self.keys, "--bind", "--in-place")
                self.assertEqual((status, out, err), (0, "", ""))
                added = self.assertOnlyAdded(before, read(path), eol, 9)
                self.assertRegex(added, rb"(ROUTE Tour.bindTime TO TourClock.set_startTime|"
                                        rb"<ROUTE fromNode='Tour' fromField='bindTime' toNode='TourClock' "
                                        rb"toField='set_startTime'/>)")
                status, listing, _ = run("--scene", path)
                self.assertEqual(status, 0)
                self.assertRegex(listing.splitlines()[0], r"^1 Viewpoint DEF Tour\b")
        # Alone, the tour has its ROUTE too; without a tour --bind means nothing.
        status, out, err = run("--tour", self.keys, "--bind")
        self.assertEqual((status, err), (0, ""))
        self.assertEqual(out.splitlines()[-1], "ROUTE Tour.bindTime TO TourClock.set_startTime")
        status, out, err = run("--bind", "0 0 10", "0 0 0", "0 1 0")
        self.assertEqual((status, out), (2, ""))
        self.assertIn("--bind goes with --tour or --add-tour", err)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
