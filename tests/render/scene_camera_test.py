#!/usr/bin/env python3
"""Every scene can be pictured, as a process with no display: with no camera typed, --render draws
the scene's first Viewpoint or, where it has none, the camera that shows it whole (and says which);
--render-all gives such a scene that camera as its one cell; --view-all frames the whole scene along
the camera's own view; --bounds prints the scene's box in the world. What is left out of a scene
that no still picture shows (a Viewpoint's centerOfRotation) is named only with --verbose.
Usage: scene_camera_test.py OVIX_CLI"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "browser"))
from browser_support import read_png  # noqa: E402

CLI = sys.argv[1]
# A box off the origin, and the same scene turned a quarter about y inside a Transform.
NO_VIEWPOINT = ("#VRML V2.0 utf8\n"
                "Transform { translation 2 1 0 children Shape { appearance Appearance { material Material {"
                " diffuseColor 1 0.5 0 } } geometry Box { size 2 2 2 } } }\n")
TURNED = ("#VRML V2.0 utf8\n"
          "Transform { translation 10 0 0 rotation 0 1 0 1.5707963267948966 children"
          " Shape { geometry Box { size 2 4 6 } } }\n")
TWO_VIEWPOINTS = ("#VRML V2.0 utf8\n"
                  "Viewpoint { position 0 0 20 }\n"
                  "Viewpoint { position 10 0 0 orientation 0 1 0 1.5708 }\n"
                  "Shape { geometry Sphere { } }\n")
EMPTY = "#VRML V2.0 utf8\nWorldInfo { title \"nothing drawn\" }\n"


class SceneCamera(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="ovix-scene-camera-")
        self.addCleanup(shutil.rmtree, self.tmp, ignore_errors=True)
        self.env = dict(os.environ, HOME=self.tmp)
        for name in ("DISPLAY", "WAYLAND_DISPLAY"):
            self.env.pop(name, None)
        self.scenes = {}
        for name, text in (("none", NO_VIEWPOINT), ("turned", TURNED), ("two", TWO_VIEWPOINTS), ("empty", EMPTY)):
            self.scenes[name] = os.path.join(self.tmp, name + ".wrl")
            with open(self.scenes[name], "w") as f:
                f.write(text)

    def run_cli(self, *args):
        r = subprocess.run([CLI, *args], env=self.env, capture_output=True, text=True, stdin=subprocess.DEVNULL,
                           timeout=240)
        return r.returncode, r.stdout, r.stderr

    def picture(self, name, *args):
        out = os.path.join(self.tmp, name)
        status, _, err = self.run_cli("--render", out, "--size", "96x72", *args)
        self.assertEqual(status, 0, err)
        return read_png(out), err

    def test_no_camera_typed_draws_the_first_viewpoint_or_the_whole_scene(self):
        first, err = self.picture("first.png", "--scene", self.scenes["two"])
        self.assertEqual(err, "")
        chosen, _ = self.picture("chosen.png", "--scene", self.scenes["two"], "--viewpoint", "1")
        self.assertEqual(first, chosen)

        whole, err = self.picture("whole.png", "--scene", self.scenes["none"])
        # The line names the camera, and that camera typed draws the same picture.
        prefix = f"ovix-cli: {self.scenes['none']}: no Viewpoint; drawn whole from position "
        self.assertTrue(err.startswith(prefix) and err.count("\n") == 1, err)
        position, rest = err[len(prefix):].strip().split(", target ")
        target, up = rest.split(", up ")
        self.assertEqual((target, up), ("2 1 0", "0 1 0"))
        typed, _ = self.picture("typed.png", "--scene", self.scenes["none"], position, target, up)
        self.assertEqual(whole, typed)
        # The box is in the picture, and all of it: no edge column is the box's orange.
        orange = [[p[0] > 150 and p[2] < 60 for p in row] for row in whole]
        self.assertTrue(orange[36][48])
        self.assertFalse(any(row[0] or row[-1] for row in orange))

        for scene, message in (("empty", "no Viewpoint and draws nothing"),):
            status, out, err = self.run_cli("--render", os.path.join(self.tmp, "e.png"), "--scene", self.scenes[scene])
            self.assertEqual((status, out), (1, ""))
            self.assertIn(message, err)
        # A typed field of view has no camera to go with.
        status, _, err = self.run_cli("--render", os.path.join(self.tmp, "f.png"), "--scene", self.scenes["none"],
                                      "--fov", "0.5")
        self.assertEqual(status, 2)
        self.assertIn("--fov and --ortho go with a typed camera", err)

    def test_render_all_gives_a_scene_without_viewpoint_its_whole_camera(self):
        folder = os.path.join(self.tmp, "cells") + "/"
        status, _, err = self.run_cli("--scene", self.scenes["none"], "--render-all", folder, "--size", "96x72")
        self.assertEqual((status, err), (0, ""))
        self.assertEqual(os.listdir(folder), ["whole.png"])
        whole, _ = self.picture("whole.png", "--scene", self.scenes["none"])
        self.assertEqual(read_png(os.path.join(folder, "whole.png")), whole)
        sheet = os.path.join(self.tmp, "sheet.png")
        status, _, err = self.run_cli("--scene", self.scenes["none"], "--render-all", sheet, "--size", "96x72")
        self.assertEqual((status, err), (0, ""))
        rows = read_png(sheet)
        self.assertEqual((len(rows[0]), len(rows)), (96, 72 + 18))  # one cell under its label
        self.assertEqual(rows[18:], whole)
        status, _, err = self.run_cli("--scene", self.scenes["empty"], "--render-all", sheet)
        self.assertEqual(status, 1)
        self.assertIn("no Viewpoint, and the scene draws nothing", err)

    def test_view_all_frames_the_scene_along_the_cameras_own_view(self):
        scene = self.scenes["none"]
        # Two cameras looking along -z from far and from near: framed, both are the same camera.
        far = ["2 1 50", "2 1 0", "0 1 0"]
        near = ["2 1 5", "2 1 -3", "0 1 0"]
        framed_far, _ = self.picture("far.png", "--scene", scene, "--view-all", *far)
        framed_near, _ = self.picture("near.png", "--scene", scene, "--view-all", *near)
        self.assertEqual(framed_far, framed_near)
        plain_far, _ = self.picture("plain.png", "--scene", scene, *far)
        self.assertNotEqual(plain_far, framed_far)
        # From a Viewpoint of the scene too: the sphere in full view from the first one's side.
        framed, _ = self.picture("vp.png", "--scene", self.scenes["two"], "--viewpoint", "1", "--view-all")
        white = [[min(p) > 200 for p in row] for row in framed]
        self.assertTrue(white[36][48])
        self.assertFalse(any(row[0] or row[-1] for row in white) or any(white[0]) or any(white[-1]))
        status, _, err = self.run_cli("--render", os.path.join(self.tmp, "r.png"), "--view-all", *far)
        self.assertEqual(status, 2)
        self.assertIn("--view-all needs --scene FILE", err)

    def test_bounds_are_in_the_world(self):
        status, out, err = self.run_cli("--scene", self.scenes["none"], "--bounds")
        self.assertEqual((status, err), (0, ""))
        self.assertEqual(out, "min 1 0 -1\nmax 3 2 1\ncenter 2 1 0\nsize 2 2 2\n")
        # A box turned a quarter about y: 6 wide and 2 deep in the world.
        status, out, err = self.run_cli("--scene", self.scenes["turned"], "--bounds", "--json")
        self.assertEqual((status, err), (0, ""))
        box = json.loads(out)
        for key, expected in (("min", [7, -2, -1]), ("max", [13, 2, 1]), ("center", [10, 0, 0]), ("size", [6, 4, 2])):
            for got, want in zip(box[key], expected):
                self.assertAlmostEqual(got, want, delta=1e-4, msg=(key, box[key]))
        status, out, err = self.run_cli("--scene", self.scenes["empty"], "--bounds")
        self.assertEqual((status, out), (1, ""))
        self.assertIn("draws nothing, so it has no bounds", err)
        status, out, err = self.run_cli("--bounds", "--json")
        self.assertEqual((status, out), (2, ""))
        self.assertIn("--bounds needs --scene FILE", err)

    def test_what_no_still_shows_is_left_out_quietly(self):
        scene = os.path.join(self.tmp, "exported.wrl")
        with open(scene, "w") as f:
            f.write("#VRML V2.0 utf8\nViewpoint { position 0 0 10 centerOfRotation 0 0 0 }\n"
                    "TouchSensor { description \"press\" }\nShape { geometry Box { solid TRUE } }\n")
        line = f"ovix-cli: {scene}: left out what VRML97 has no form for: "
        for extra, said in (([], "Box.solid"), (["--verbose"], "Box.solid, TouchSensor.description, "
                                                                "Viewpoint.centerOfRotation")):
            for camera in ([], ["--viewpoint", "1"]):
                with self.subTest(extra=extra, camera=camera):
                    _, err = self.picture("q.png", "--scene", scene, *camera, *extra)
                    self.assertEqual(err, line + said + "\n")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
