#!/usr/bin/env python3
"""ovix-cli --scene as a process: the listing, aiming and adding on standard output and in place,
gzip scenes, and that a failure leaves the file as it was with one message.
Usage: cli_scene_test.py OVIX_CLI DATA_DIR"""
import gzip
import json
import os
import shutil
import stat
import subprocess
import sys
import tempfile
import unittest

CLI, DATA = sys.argv[1], sys.argv[2]


def read(path):
    with open(path, "rb") as f:
        return f.read()


def run(*args, stdout=subprocess.PIPE):
    return subprocess.run([CLI, *args], stdout=stdout, stderr=subprocess.PIPE, timeout=120)


class SceneCli(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="ovix-scene-cli-")
        self.addCleanup(shutil.rmtree, self.dir)

    def copy(self, name, as_name=None):
        path = os.path.join(self.dir, as_name or name)
        shutil.copyfile(os.path.join(DATA, name), path)
        return path

    def assert_only(self, *names):
        """No temporary file was left beside the scene."""
        self.assertEqual(sorted(os.listdir(self.dir)), sorted(names))

    def test_listing_text_and_json(self):
        path = self.copy("proto_use.wrl")
        text = run("--scene", path)
        self.assertEqual(text.returncode, 0, text.stderr)
        self.assertIn(b"3 Viewpoint DEF Mounted, line 7 (USE at 9:40): \"on the rig\"\n"
                      b"  position 0 0 10, orientation 0 0 1 0, fieldOfView 0.785398\n"
                      b"  in the world: position 3 0 15, direction 0 0 -1, up 0 1 0\n", text.stdout)
        lines = run("--scene", path, "--json", "--digits", "1").stdout.decode().splitlines()
        entries = [json.loads(line) for line in lines]
        self.assertEqual([e["index"] for e in entries], [1, 2, 3, 4, 5, 6])
        self.assertEqual(list(entries[0]), ["index", "def", "line", "node", "description", "position",
                                            "orientation", "fieldOfView", "world", "inProto", "projection", "file", "path"])
        self.assertEqual(entries[0]["file"], path)
        self.assertEqual(entries[2]["world"], {"position": [3, 0, 15], "direction": [0, 0, -1], "up": [0, 1, 0]})
        self.assertTrue(entries[0]["inProto"])

    def test_aim_to_stdout_leaves_the_file_and_matches_the_calculator(self):
        path = self.copy("absent_crlf.wrl")
        before = read(path)
        options = ["--digits", "5", "--fov", "0.8", "--description", 'Hall "A"']
        camera = ["3 3 6", "-7 -4 5", "1 2 0"]
        line = run(*options, *camera).stdout.rstrip(b"\n")  # Viewpoint { ... }
        out = run("--scene", path, "--viewpoint", "1", *options, *camera)
        self.assertEqual(out.returncode, 0, out.stderr)
        self.assertEqual(out.stdout, before.replace(b"Viewpoint {}", line))
        self.assertEqual(read(path), before)
        # --add writes the same line as a node of its own.
        added = run("--scene", path, "--add", *options, *camera)
        self.assertEqual(added.stdout, before.replace(b"Viewpoint {}\r\n", b"Viewpoint {}\r\n" + line + b"\r\n"))

    def test_in_place_keeps_permissions_follows_links_and_gzip(self):
        target = self.copy("hall.wrl")
        os.chmod(target, 0o640)
        link = os.path.join(self.dir, "link.wrl")
        os.symlink("hall.wrl", link)
        expected = run("--scene", target, "--viewpoint", "Entrance", "0 5 0", "0 0 0", "0 0 -1").stdout
        result = run("--scene", link, "--viewpoint", "Entrance", "--in-place", "0 5 0", "0 0 0", "0 0 -1")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout, b"")
        self.assertTrue(os.path.islink(link))
        self.assertEqual(read(target), expected)
        self.assertEqual(stat.S_IMODE(os.stat(target).st_mode), 0o640)
        self.assert_only("hall.wrl", "link.wrl")

        # A gzip file, whatever its name, is read through and written compressed again.
        packed = os.path.join(self.dir, "hall.x3dvz")
        with gzip.open(packed, "wb") as out:
            out.write(read(os.path.join(DATA, "hall.x3dv")))
        aimed = run("--scene", packed, "--viewpoint", "Top", "--center-of-rotation", "--in-place",
                    "0 12 0", "1 2 0", "1 0 0")
        self.assertEqual(aimed.returncode, 0, aimed.stderr)
        data = read(packed)
        self.assertEqual(data[:2], b"\x1f\x8b")
        self.assertIn(b"centerOfRotation 1 0 0 }", gzip.decompress(data))
        listed = run("--scene", packed, "--json").stdout.decode().splitlines()
        self.assertEqual(json.loads(listed[0])["world"]["position"], [0, 12, 0])

    def test_failures_leave_the_file_and_say_why_once(self):
        bad = self.copy("syntax_error.wrl")
        good = self.copy("hall.wrl")
        obj = os.path.join(self.dir, "hall.obj")
        with open(obj, "w") as f:
            f.write("v 0 0 0\n")
        files = {p: read(p) for p in (bad, good, obj)}
        cases = [
            (["--scene", bad], 1, f"ovix-cli: {bad}:6:5: expected '}}' to close the Viewpoint opened at 4:5\n"),
            (["--scene", bad, "--viewpoint", "1", "--in-place", "1 1 1", "0 0 0", "0 1 0"], 1,
             f"ovix-cli: {bad}:6:5: expected '}}' to close the Viewpoint opened at 4:5\n"),
            (["--scene", obj, "--add", "--in-place", "1 1 1", "0 0 0", "0 1 0"], 1,
             f"ovix-cli: {obj}: not a VRML97 or X3D scene (it does not start with #VRML V2.0, #X3D or <X3D)\n"),
            (["--scene", good, "--viewpoint", "Nobody", "--in-place", "1 1 1", "0 0 0", "0 1 0"], 1,
             f"ovix-cli: {good}: no Viewpoint is named Nobody\n"),
            (["--scene", good, "--viewpoint", "1", "--in-place", "1 1", "0 0 0", "0 1 0"], 1,
             f"ovix-cli: {good}: position: expected three numbers\n"),
            (["--scene", good, "--viewpoint", "1", "--json", "1 1 1", "0 0 0", "0 1 0"], 2, None),
            (["--scene", good, "--x3d"], 2, None),
            (["--scene", good, "--add", "--center-of-rotation", "1 1 1", "0 0 0", "0 1 0"], 2, None),
            (["--def", "A", "1 1 1", "0 0 0", "0 1 0"], 2, None),
        ]
        for args, status, message in cases:
            with self.subTest(args=args):
                result = run(*args)
                self.assertEqual(result.returncode, status, result.stderr)
                self.assertEqual(result.stdout, b"")
                if message is not None:
                    self.assertEqual(result.stderr.decode(), message)
                for path, data in files.items():
                    self.assertEqual(read(path), data)
                self.assert_only("syntax_error.wrl", "hall.wrl", "hall.obj")

    def test_a_full_standard_output_is_status_2(self):
        path = self.copy("hall.wrl")
        with open("/dev/full", "wb") as full:
            result = run("--scene", path, "--viewpoint", "1", "1 1 1", "0 0 0", "0 1 0", stdout=full)
        self.assertEqual(result.returncode, 2)
        self.assertTrue(result.stderr.decode().startswith("ovix-cli: cannot write the output:"), result.stderr)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
