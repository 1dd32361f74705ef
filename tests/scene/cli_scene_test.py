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
            # Every camera is read as a plain ovix-cli camera: the same errors, --strict too.
            (["--scene", good, "--viewpoint", "1", "--strict", "--in-place", "1,5 2,5 10", "0 0 0", "0 1 0"], 1,
             f"ovix-cli: {good}: position: commas separate numbers, so '1,5 2,5 10' reads as 1 5 2; "
             "write decimal points\n"),
            (["--scene", good, "--viewpoint", "1", "1e400 2 3", "0 0 0", "0 1 0"], 1,
             f"ovix-cli: {good}: position: '1e400' is too large: a VRML number must be finite\n"),
            (["--scene", good, "--add", "--in-place", "0 0 10", "1e999 0 0", "0 1 0"], 1,
             f"ovix-cli: {good}: target: '1e999' is too large: a VRML number must be finite\n"),
            (["--render", os.path.join(self.dir, "x.png"), "1e400 0 0", "0 0 0", "0 1 0"], 1,
             "ovix-cli: position: '1e400' is too large: a VRML number must be finite\n"),
            (["--render", os.path.join(self.dir, "x.png"), "--strict", "0 0 0", "0 0 0", "0 1 0"], 1,
             "ovix-cli: position: equals the target, so there is no direction to look in; not turned, "
             "as the calculator does\n"),
            # Names from the command line are escaped in messages; an option twice is refused.
            (["--scene", good, "--viewpoint", "\x1b[31m", "1 1 1", "0 0 0", "0 1 0"], 1,
             f"ovix-cli: {good}: no Viewpoint is named \\x1b[31m\n"),
            (["--scene", good, "--viewpoint", "1", "--viewpoint", "2", "1 1 1", "0 0 0", "0 1 0"], 2,
             "ovix-cli: --viewpoint is given twice\nTry 'ovix-cli --help' for more information.\n"),
            (["--render", "a.png", "--size", "9x9", "--render=b.png", "1 1 1", "0 0 0", "0 1 0"], 2,
             "ovix-cli: --render is given twice\nTry 'ovix-cli --help' for more information.\n"),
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

    def test_without_digits_a_scene_keeps_the_decimals_typed_and_never_minus_zero(self):
        path = os.path.join(self.dir, "gehmess.wrl.gz")
        with gzip.open(path, "wb") as out:
            out.write(b"#VRML V2.0 utf8\nViewpoint { position 0.0 0.135 0.15 }\nShape { geometry Box { } }\n")
        camera = ["0 0.135 0.15", "0 0 0", "0 1 0"]
        aimed = run("--scene", path, "--viewpoint", "1", "--in-place", *camera)
        self.assertEqual(aimed.returncode, 0, aimed.stderr)
        text = gzip.decompress(read(path))
        self.assertIn(b"position 0 0.135 0.15 }", text)
        # The orientation from the precise solver: the view from 0 0.135 0.15 to the origin.
        orientation = [float(v) for v in text.split(b"orientation ")[1].split(b" position")[0].split()]
        self.assertEqual(orientation[:3], [-1, 0, 0])
        self.assertAlmostEqual(orientation[3], 0.7328151017865066, delta=1e-6)
        # To standard output and added alike; a quarter turn keeps its zero unsigned.
        side = self.copy("absent_crlf.wrl")
        for args in (["--viewpoint", "1"], ["--add"]):
            with self.subTest(args=args):
                out = run("--scene", side, *args, "5 1.6 0", "0 1.6 0", "0 1 0")
                self.assertEqual(out.returncode, 0, out.stderr)
                self.assertIn(b"Viewpoint { position 5 1.60 0 orientation 0 1 0 1.570796 }", out.stdout)
        # --digits is as it was: every number with that many.
        fixed = run("--scene", side, "--viewpoint", "1", "--digits", "3", "5 1.6 0", "0 1.6 0", "0 1 0")
        self.assertIn(b"Viewpoint { position 5 1.600 0 orientation 0 1 0 1.571 }", fixed.stdout)

    def test_a_scale_uniform_to_within_1e5_is_aimed_with_one_warning(self):
        path = os.path.join(self.dir, "export.wrl")
        with open(path, "wb") as f:
            f.write(b"#VRML V2.0 utf8\nTransform { scale 15.599998 15.600000 15.599999\n"
                    b"  children DEF Camera Viewpoint { position 0 0 1 } }\n")
        aimed = run("--scene", path, "--viewpoint", "Camera", "--in-place", "30 10 40", "0 0 0", "0 1 0")
        self.assertEqual(aimed.returncode, 0, aimed.stderr)
        self.assertRegex(aimed.stderr.decode(), r"^ovix-cli: .*export.wrl: Viewpoint Camera \(line 3\) is under a scale "
                         r"uniform only to within 1\.\de-07: aimed as if it were exactly uniform\n$")
        world = json.loads(run("--scene", path, "--json").stdout)["world"]
        for got, want in zip(world["position"], [30, 10, 40]):
            self.assertAlmostEqual(got, want, delta=1e-3)
        with open(path, "wb") as f:
            f.write(b"#VRML V2.0 utf8\nTransform { scale 1 1 1.0001 children Viewpoint { } }\n")
        before = read(path)
        refused = run("--scene", path, "--viewpoint", "1", "--in-place", "30 10 40", "0 0 0", "0 1 0")
        self.assertEqual(refused.returncode, 1)
        self.assertIn(b"non-uniform or mirroring scale", refused.stderr)
        self.assertEqual(read(path), before)

    def test_a_full_standard_output_is_status_2(self):
        path = self.copy("hall.wrl")
        with open("/dev/full", "wb") as full:
            result = run("--scene", path, "--viewpoint", "1", "1 1 1", "0 0 0", "0 1 0", stdout=full)
        self.assertEqual(result.returncode, 2)
        self.assertTrue(result.stderr.decode().startswith("ovix-cli: cannot write the output:"), result.stderr)

    def test_camera_warnings_and_verbose_as_for_a_plain_camera(self):
        path = self.copy("hall.wrl")
        result = run("--scene", path, "--viewpoint", "1", "--verbose", "1x 0 10", "0 0 0", "0 1 0")
        self.assertEqual(result.returncode, 0, result.stderr)
        plain = subprocess.run([CLI, "--verbose", "1x 0 10", "0 0 0", "0 1 0"], capture_output=True)
        warning = "ovix-cli: position: '1x' has text after the number; read as 1 as the calculator does\n"
        self.assertIn(warning.encode(), plain.stderr)
        self.assertEqual(result.stderr.decode(), plain.stderr.decode().replace("ovix-cli: ", f"ovix-cli: {path}: "))
        self.assertIn(b"position 1 0 10", result.stdout)

    def test_compressed_scene_is_not_written_to_a_terminal(self):
        import pty
        path = os.path.join(self.dir, "hall.wrl.gz")
        with open(path, "wb") as f:
            f.write(gzip.compress(read(os.path.join(DATA, "hall.wrl"))))
        master, slave = pty.openpty()
        try:
            result = run("--scene", path, "--viewpoint", "1", "1 1 1", "0 0 0", "0 1 0", stdout=slave)
            os.close(slave)
            self.assertEqual(result.returncode, 1)
            self.assertEqual(result.stderr.decode(), f"ovix-cli: {path}: compressed data not written to a terminal\n")
            os.set_blocking(master, False)
            try:
                written = os.read(master, 4096)
            except (BlockingIOError, OSError):
                written = b""
            self.assertEqual(written, b"")
        finally:
            os.close(master)

    def test_standard_output_has_the_whole_scene_or_nothing(self):
        """A comment appended once the first byte is on the pipe: the scene that came is whole,
        or, with a status that is not 0, nothing came."""
        import select
        path = os.path.join(self.dir, "big.wrl")
        shape = b"Transform { translation 1 2 3 children Shape { geometry Box { size 1 1 1 } } }\n"
        original = read(os.path.join(DATA, "hall.wrl")) + shape * 30000  # 2.4 MB
        with open(path, "wb") as f:
            f.write(original)
        expected = run("--scene", path, "--viewpoint", "1", "1 1 1", "0 0 0", "0 1 0")
        self.assertEqual(expected.returncode, 0, expected.stderr)
        p = subprocess.Popen([CLI, "--scene", path, "--viewpoint", "1", "1 1 1", "0 0 0", "0 1 0"],
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        select.select([p.stdout], [], [], 120)
        with open(path, "ab") as f:
            f.write(b"# a comment from another program\n")
        out, err = p.communicate(timeout=120)
        if p.returncode == 0:
            self.assertEqual(out, expected.stdout)
        else:
            self.assertEqual(out, b"", err)
            self.assertEqual(p.returncode, 1, err)

    def test_an_added_viewpoint_reads_back_in_each_encoding(self):
        """--add with a DEF name, perspective and orthographic, in each encoding: standard output
        and the file in place both list the new node by its name and kind, and nothing else
        changed in the listing."""
        cases = [  # scene, extra options, the node's kind
            ("io_hall.x3d", [], "Viewpoint"),
            ("io_hall.x3d", ["--ortho", "4"], "OrthoViewpoint"),
            ("hall.x3dv", [], "Viewpoint"),
            ("hall.x3dv", ["--ortho", "4"], "OrthoViewpoint"),
            ("hall.wrl", [], "Viewpoint"),
        ]
        for name, extra, kind in cases:
            with self.subTest(scene=name, options=extra):
                before = [json.loads(line) for line in run("--scene", os.path.join(DATA, name), "--json")
                          .stdout.decode().splitlines()]
                path = self.copy(name)
                args = ["--scene", path, "--add", "--def", "O", *extra, "1 2 3", "0 0 0", "0 1 0"]
                out = run(*args)
                self.assertEqual(out.returncode, 0, out.stderr)
                printed = os.path.join(self.dir, "printed-" + name)
                with open(printed, "wb") as f:
                    f.write(out.stdout)
                in_place = run(*args, "--in-place")
                self.assertEqual(in_place.returncode, 0, in_place.stderr)
                for written in (printed, path):
                    listed = run("--scene", written, "--json")
                    self.assertEqual(listed.returncode, 0, listed.stderr)
                    entries = [json.loads(line) for line in listed.stdout.decode().splitlines()]
                    added = [e for e in entries if e.get("def") == "O"]
                    self.assertEqual(len(entries), len(before) + 1, written)
                    self.assertEqual([e["node"] for e in added], [kind], written)
                self.assertEqual(read(printed), read(path))

    def test_a_scene_past_the_memory_hold_comes_out_whole(self):
        """Past 64 MiB the rewrite is held in an unnamed temporary file: it still reads back and
        comes out whole, and nothing is left in TMPDIR."""
        tmp = os.path.join(self.dir, "tmp")
        os.mkdir(tmp)
        path = os.path.join(self.dir, "big.wrl")
        head = read(os.path.join(DATA, "hall.wrl"))
        padding = b"# " + b"x" * 1021 + b"\n"
        with open(path, "wb") as f:
            f.write(head + padding * (66 * 1024))
        result = subprocess.run([CLI, "--scene", path, "--viewpoint", "1", "1 1 1", "0 0 0", "0 1 0"],
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=300,
                                env=dict(os.environ, TMPDIR=tmp))
        self.assertEqual(result.returncode, 0, result.stderr)
        # The edit lies in the head: the big scene's rewrite is the head's, then the padding.
        small = run("--scene", os.path.join(DATA, "hall.wrl"), "--viewpoint", "1", "1 1 1", "0 0 0", "0 1 0")
        self.assertIn(b"position 1 1 1", small.stdout)
        self.assertTrue(result.stdout == small.stdout + padding * (66 * 1024), "the big scene's rewrite differs")
        self.assertEqual(os.listdir(tmp), [])

    def test_a_long_file_name_is_edited_in_place(self):
        path = self.copy("hall.wrl", "h" * 250 + ".wrl")
        result = run("--scene", path, "--viewpoint", "1", "--in-place", "1 1 1", "0 0 0", "0 1 0")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn(b"position 1 1 1", read(path))
        self.assert_only(os.path.basename(path))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
