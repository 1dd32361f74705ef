#!/usr/bin/env python3
"""ovix-cli --scene through Inline files, as a process: what is listed and named, which file an
aimed Viewpoint changes, what is refused with one line and nothing changed, and the picture drawn
from an inlined Viewpoint.
Usage: inline_cli_test.py OVIX_CLI DATA_DIR"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "browser"))
from browser_support import centroid, read_png  # noqa: E402

# The sanitizers' build has no renderer: its pictures are drawn in the other build.
NO_RENDERER = os.environ.get("OVIX_TEST_NO_RENDERER") == "1"

CLI, DATA = sys.argv[1], sys.argv[2]
CAMERA = ["2 1 8", "0.5 0 -1", "0 1 0.2"]


def run(*args, cwd):
    return subprocess.run([CLI, *args], capture_output=True, text=True, timeout=120, cwd=cwd)


class InlineCli(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="ovix-inline-cli-")
        self.addCleanup(shutil.rmtree, self.dir)
        for name in ["inline_hall.wrl", "inline_loop.wrl", "inline_twice.wrl", "inline/house.wrl",
                     "inline/room.wrl"]:
            os.makedirs(os.path.dirname(os.path.join(self.dir, name)), exist_ok=True)
            shutil.copyfile(os.path.join(DATA, name), os.path.join(self.dir, name))

    def text(self, name):
        with open(os.path.join(self.dir, name), encoding="utf-8") as file:
            return file.read()

    def test_listing_goes_through_inlines_and_names_what_it_does_not_follow(self):
        result = run("--scene", "inline_hall.wrl", "--json", cwd=self.dir)
        self.assertEqual(result.returncode, 0, result.stderr)
        entries = [json.loads(line) for line in result.stdout.splitlines()]
        self.assertEqual([(e["index"], e["path"], e["file"]) for e in entries],
                         [(1, "Hall", "inline_hall.wrl"), ("1.1", "House/Door", "inline/house.wrl"),
                          ("1.1.1", "House/Room/Desk", "inline/room.wrl")])
        self.assertEqual(result.stderr.splitlines(), [
            "ovix-cli: inline_hall.wrl:5:3: Inline http://example.com/house.wrl: not followed (not a local file)",
            "ovix-cli: inline_hall.wrl:7:1: Inline inline/missing.wrl: no such file"])
        loop = run("--scene", "inline_loop.wrl", cwd=self.dir)
        self.assertEqual(loop.returncode, 0, loop.stderr)
        self.assertEqual(loop.stdout.count("Viewpoint DEF Start"), 1, loop.stdout)
        self.assertIn("inline_loop.wrl inlines itself again (a loop), read once", loop.stderr)

    def test_an_inline_to_a_device_or_a_fifo_is_named_and_the_rest_listed(self):
        os.mkfifo(os.path.join(self.dir, "pipe.wrl"))
        for url in ["/dev/zero", "pipe.wrl"]:
            with open(os.path.join(self.dir, "odd.wrl"), "w", encoding="utf-8") as file:
                file.write(f'#VRML V2.0 utf8\nInline {{ url "{url}" }}\nDEF Kept Viewpoint {{ }}\n')
            result = run("--scene", "odd.wrl", cwd=self.dir)
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertIn("1 Viewpoint DEF Kept", result.stdout)
            self.assertEqual(len(result.stderr.splitlines()), 1, result.stderr)
            self.assertIn(f"odd.wrl:2:1: Inline {url}", result.stderr)

    def test_aiming_an_inlined_viewpoint_changes_its_own_file(self):
        hall, house, room = self.text("inline_hall.wrl"), self.text("inline/house.wrl"), self.text("inline/room.wrl")
        for selector in ["House/Room/Desk", "1.1.1", "Desk"]:
            out = run("--scene", "inline_hall.wrl", "--viewpoint", selector, *CAMERA, cwd=self.dir)
            self.assertEqual(out.returncode, 0, out.stderr)
            self.assertTrue(out.stdout.startswith("#VRML V2.0 utf8\nTransform { rotation 0 1 0 -1.2"), out.stdout)
            self.assertIn("is in inline/room.wrl", out.stderr)
        result = run("--scene", "inline_hall.wrl", "--viewpoint", "House/Door", "--digits", "9", "--in-place",
                     *CAMERA, cwd=self.dir)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stderr, "ovix-cli: Viewpoint House/Door is in inline/house.wrl: changed that file\n")
        self.assertEqual((self.text("inline_hall.wrl"), self.text("inline/room.wrl")), (hall, room))
        self.assertNotEqual(self.text("inline/house.wrl"), house)
        listed = json.loads(run("--scene", "inline_hall.wrl", "--json", cwd=self.dir).stdout.splitlines()[1])
        for got, want in zip(listed["world"]["position"], [2, 1, 8]):
            self.assertAlmostEqual(got, want, places=6)

    def test_refusals_are_one_line_and_change_nothing(self):
        before = {name: self.text(name) for name in ["inline_twice.wrl", "inline/room.wrl"]}
        cases = [
            ("Desk", "Desk names 2 Viewpoints: 1/Desk, 2/Desk; choose one by its path or number"),
            ("1/Desk", "inline/room.wrl is inlined in 2 places (inline_twice.wrl:3:40, inline_twice.wrl:4:41)"),
            ("3/Desk", "there is no Inline 3 in inline_twice.wrl (it has 2)"),
            ("Left/", "is no path of Inlines and a Viewpoint"),
            # A number is the file's own; the line says how the inlined ones are named.
            ("1", "there is no Viewpoint 1 (the scene lists 0); 2 are inside Inlines, named by place in the listing "
                  "or by path, as 1.1 or 1/Desk"),
        ]
        for selector, message in cases:
            result = run("--scene", "inline_twice.wrl", "--viewpoint", selector, "--in-place", *CAMERA, cwd=self.dir)
            self.assertEqual(result.returncode, 1, selector)
            self.assertEqual(len(result.stderr.splitlines()), 1, result.stderr)
            self.assertIn(message, result.stderr)
        self.assertEqual({name: self.text(name) for name in before}, before)
        self.assertEqual(sorted(os.listdir(os.path.join(self.dir, "inline"))), ["house.wrl", "room.wrl"])

    def test_an_externproto_file_not_read_gives_no_world_frame_with_the_reason(self):
        os.mkfifo(os.path.join(self.dir, "pipe.wrl"))
        with open(os.path.join(self.dir, "self.wrl"), "w", encoding="utf-8") as file:
            file.write('#VRML V2.0 utf8\nEXTERNPROTO Kid [ field MFNode kids ] "self.wrl#Kid"\n')
        with open(os.path.join(self.dir, "broken.wrl"), "w", encoding="utf-8") as file:
            file.write("#VRML V2.0 utf8\nPROTO Kid [ field MFNode kids [] ] { Group {\n")
        cases = [
            ("/dev/zero", "/dev/zero: not a regular file"),
            ("pipe.wrl#Kid", "pipe.wrl: not a regular file"),
            ("self.wrl#Kid", "self.wrl is being read already (a loop of EXTERNPROTOs)"),
            ("broken.wrl", "broken.wrl:3:1: "),
            ("inline/room.wrl#Kid", "inline/room.wrl defines no PROTO Kid"),
            ("urn:web3d:kid", "urn:web3d:kid is not a local file"),
        ]
        for url, reason in cases:
            with open(os.path.join(self.dir, "kid.wrl"), "w", encoding="utf-8") as file:
                file.write(f'#VRML V2.0 utf8\nEXTERNPROTO Kid [ field MFNode kids ] "{url}"\n'
                           'Kid { kids DEF Held Viewpoint { } }\nDEF Free Viewpoint { }\n')
            result = run("--scene", "kid.wrl", cwd=self.dir)
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertIn("no world frame: it is given in the field kids of an instance of Kid, an EXTERNPROTO "
                          "whose body was not read: ", result.stdout)
            self.assertIn(reason, result.stdout.splitlines()[2], url)
            self.assertIn("2 Viewpoint DEF Free", result.stdout)
            aimed = run("--scene", "kid.wrl", "--viewpoint", "Held", "--in-place", *CAMERA, cwd=self.dir)
            self.assertEqual(aimed.returncode, 1, url)
            self.assertIn(reason, aimed.stderr)

    @unittest.skipIf(NO_RENDERER, "built without the renderer")
    def test_a_picture_from_an_inlined_viewpoint_is_the_listed_camera(self):
        # Markers at each entry's listed world target (6 ahead) and one unit above it, along its up.
        entries = [json.loads(line) for line in run("--scene", "inline_hall.wrl", "--json", cwd=self.dir).stdout.splitlines()]
        env = dict(os.environ, HOME=self.dir)
        for name in ("DISPLAY", "WAYLAND_DISPLAY"):
            env.pop(name, None)
        for entry in entries[1:]:
            world = entry["world"]
            target = [p + 6 * d for p, d in zip(world["position"], world["direction"])]
            above = [t + u for t, u in zip(target, world["up"])]
            ball = ("Transform {{ translation {} children Shape {{ appearance Appearance {{ material Material {{ "
                    "diffuseColor 0 0 0 emissiveColor {} }} }} geometry Sphere {{ radius 0.2 }} }} }}\n")
            with open(os.path.join(self.dir, "marked.wrl"), "w", encoding="utf-8") as file:
                # Without the Inlines that are not read, which the renderer would name.
                hall = self.text("inline_hall.wrl").replace('"http://example.com/house.wrl" ', "")
                hall = hall.replace('Inline { url "inline/missing.wrl" }', "")
                file.write(hall + "NavigationInfo { headlight FALSE }\n" +
                           ball.format(" ".join(map(repr, target)), "1 1 0") +
                           ball.format(" ".join(map(repr, above)), "0 1 1"))
            for selector in (entry["path"], entry["index"]):
                out = os.path.join(self.dir, "view.png")
                result = subprocess.run([CLI, "--scene", "marked.wrl", "--viewpoint", selector, "--render", out,
                                         "--size", "320x240"], capture_output=True, text=True, timeout=120,
                                        cwd=self.dir, env=env)
                self.assertEqual((result.returncode, result.stderr), (0, ""), selector)
                rows = read_png(out)
                yellow = centroid(rows, lambda p: p[0] > 200 and p[1] > 200 and p[2] < 80)
                cyan = centroid(rows, lambda p: p[0] < 80 and p[1] > 200 and p[2] > 200)
                self.assertTrue(yellow and cyan, f"{selector}: markers {yellow} {cyan}")
                self.assertLessEqual(max(abs(yellow[0] - 159.5), abs(yellow[1] - 119.5)), 1, f"{selector}: {yellow}")
                # One unit at 6 ahead, fieldOfView pi/4 across 240 pixels, straight above.
                rise = 120 / (6 * 0.41421356)
                self.assertLessEqual(abs(cyan[0] - yellow[0]), 1, f"{selector}: {cyan} {yellow}")
                self.assertLessEqual(abs((yellow[1] - cyan[1]) - rise), 2, f"{selector}: {cyan} {yellow}")
        # A name two inlined Viewpoints have is refused with the candidates, and nothing drawn.
        out = os.path.join(self.dir, "twice.png")
        result = subprocess.run([CLI, "--scene", "inline_twice.wrl", "--viewpoint", "Desk", "--render", out],
                                capture_output=True, text=True, timeout=120, cwd=self.dir, env=env)
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stderr, "ovix-cli: inline_twice.wrl: Desk names 2 Viewpoints: 1/Desk, 2/Desk; "
                                        "choose one by its path or number\n")
        self.assertFalse(os.path.exists(out))


unittest.main(argv=[sys.argv[0]], verbosity=2)
