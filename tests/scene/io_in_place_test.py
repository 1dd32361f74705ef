#!/usr/bin/env python3
"""ovix-cli --scene ... --in-place loses nothing: on each failure (a syntax error, a selector
that names nothing, a full disk, a read-only folder) the file's bytes stay, no temporary file
is left, one message names the reason, and the status is 1 for the input, 2 for the system; on
success a symbolic link is followed, the permission bits stay and a gzip file stays gzip.
Usage: io_in_place_test.py OVIX_CLI DATA_FOLDER"""
import gzip
import os
import re
import shutil
import stat
import subprocess
import sys
import tempfile
import unittest

CLI = sys.argv[1]
DATA = sys.argv[2]
CAMERA = ["0 2 10", "0 0 0", "0 1 0"]


def run(*args):
    r = subprocess.run([CLI, *args], capture_output=True, stdin=subprocess.DEVNULL, timeout=120)
    return r.returncode, r.stdout.decode("utf-8", "replace"), r.stderr.decode("utf-8", "replace")


def read(path):
    with open(path, "rb") as f:
        return f.read()


class InPlace(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="ovix-in-place-")
        self.mounts = []

    def tearDown(self):
        for m in reversed(self.mounts):
            subprocess.run(["umount", "-l", m], capture_output=True)
        shutil.rmtree(self.tmp, ignore_errors=True)

    def copy(self, name, folder=None):
        path = os.path.join(folder or self.tmp, name)
        shutil.copyfile(os.path.join(DATA, name), path)
        return path

    def tmpfs(self, size):
        """A tmpfs of its own (root, as in CI, can mount one), or the test is skipped."""
        folder = os.path.join(self.tmp, "disk")
        os.mkdir(folder)
        r = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=" + size, "tmpfs", folder], capture_output=True)
        if r.returncode != 0:
            self.skipTest("cannot mount a tmpfs: " + r.stderr.decode().strip())
        self.mounts.append(folder)
        return folder

    def assertUntouched(self, path, before, folder):
        self.assertEqual(read(path), before)
        self.assertEqual(sorted(os.listdir(folder)), sorted(self.names))

    def test_input_faults_leave_the_file(self):
        cases = [
            ("syntax error", "syntax_error.wrl", ["--viewpoint", "1"], 1, "syntax_error.wrl:6:5: "),
            ("no such Viewpoint", "hall.wrl", ["--viewpoint", "Nowhere"], 1, "hall.wrl: "),
            ("number past the last", "hall.wrl", ["--viewpoint", "99"], 1, "hall.wrl: "),
        ]
        for label, name, args, status, start in cases:
            with self.subTest(label):
                path = self.copy(name)
                self.names = os.listdir(self.tmp)
                before = read(path)
                code, out, err = run("--scene", path, *args, "--in-place", *CAMERA)
                self.assertEqual(code, status, err)
                self.assertEqual(out, "")
                self.assertEqual(len(err.splitlines()), 1, err)
                self.assertTrue(err.startswith("ovix-cli: " + os.path.dirname(path) + "/" + start)
                                or err.startswith("ovix-cli: " + path), err)
                self.assertUntouched(path, before, self.tmp)
                os.remove(path)

    def test_full_disk_leaves_the_file(self):
        disk = self.tmpfs("16k")
        path = self.copy("hall.wrl", disk)
        # A description of 100 kB cannot fit beside the old file.
        self.names = os.listdir(disk)
        before = read(path)
        code, out, err = run("--scene", path, "--add", "--description", "x" * 100000, "--in-place", *CAMERA)
        self.assertEqual(code, 2, err)
        self.assertIn("No space left on device", err)
        self.assertEqual(len(err.splitlines()), 1, err)
        self.assertUntouched(path, before, disk)

    def test_read_only_folder_leaves_the_file(self):
        disk = self.tmpfs("1m")
        path = self.copy("hall.wrl", disk)
        r = subprocess.run(["mount", "-o", "remount,ro", disk], capture_output=True)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.names = os.listdir(disk)
        before = read(path)
        code, out, err = run("--scene", path, "--viewpoint", "1", "--in-place", *CAMERA)
        self.assertEqual(code, 2, err)
        self.assertIn("Read-only file system", err)
        self.assertUntouched(path, before, disk)

    def test_link_followed_mode_kept_gzip_kept(self):
        real = os.path.join(self.tmp, "real")
        os.mkdir(real)
        path = self.copy("hall.wrl", real)
        os.chmod(path, 0o640)
        link = os.path.join(self.tmp, "link.wrl")
        os.symlink("real/hall.wrl", link)
        code, out, err = run("--scene", link, "--viewpoint", "1", "--in-place", *CAMERA)
        self.assertEqual(code, 0, err)
        self.assertTrue(os.path.islink(link))
        self.assertEqual(stat.S_IMODE(os.stat(path).st_mode), 0o640)
        self.assertEqual(sorted(os.listdir(real)), ["hall.wrl"])
        code, stdout_copy, err = run("--scene", os.path.join(DATA, "hall.wrl"), "--viewpoint", "1", *CAMERA)
        self.assertEqual(code, 0, err)
        self.assertEqual(read(path), stdout_copy.encode())

        packed = os.path.join(self.tmp, "hall.wrz")
        with open(packed, "wb") as f:
            f.write(gzip.compress(read(os.path.join(DATA, "hall.wrl"))))
        code, out, err = run("--scene", packed, "--viewpoint", "1", "--in-place", *CAMERA)
        self.assertEqual(code, 0, err)
        self.assertEqual(read(packed)[:2], b"\x1f\x8b")
        self.assertEqual(gzip.decompress(read(packed)), stdout_copy.encode())

    def test_files_it_should_not_replace(self):
        """Read-only, not the user's to write, or one of several names: refused with status 2,
        unless --break-links; a file the user may write but not own is replaced with a warning."""
        if os.geteuid() != 0:
            self.skipTest("needs root to give files away")
        os.chmod(self.tmp, 0o777)
        nobody = 65534
        # The build folder may be one nobody cannot reach (a checkout in a private folder): nobody
        # runs a copy of the program from a folder of its own.
        bindir = tempfile.mkdtemp(prefix="ovix-in-place-bin-")
        self.addCleanup(shutil.rmtree, bindir, True)
        os.chmod(bindir, 0o755)
        cli_for_nobody = shutil.copy(CLI, os.path.join(bindir, "ovix-cli"))
        os.chmod(cli_for_nobody, 0o755)

        def as_nobody():
            os.setgid(nobody)
            os.setgroups([])
            os.setuid(nobody)

        cases = [
            # label, mode, hard link, run as nobody, --break-links, status, message after the name
            ("read-only", 0o444, False, False, False, 2, "the file is read-only (mode 0444); it was left as it is"),
            ("root's file", 0o644, False, True, False, 2,
             "you may not write this file (it belongs to root, mode 0644); it was left as it is"),
            ("two names", 0o644, True, False, False, 2,
             "the file has 2 names (hard links), and a new file would have this one alone; "
             "--break-links goes ahead"),
            ("two names, --break-links", 0o644, True, False, True, 0, None),
            ("root's, writable by all", 0o666, False, True, False, 0,
             "the new file belongs to nobody:nogroup, not root:root as the old one did "
             "(only root may give a file away)"),
        ]
        for label, mode, linked, nobody_runs, breaks, status, message in cases:
            with self.subTest(label):
                path = self.copy("hall.wrl")
                os.chown(path, 0, 0)
                os.chmod(path, mode)
                other = os.path.join(self.tmp, "other.wrl")
                if linked:
                    os.link(path, other)
                before = read(path)
                args = [cli_for_nobody if nobody_runs else CLI, "--scene", path, "--viewpoint", "1", "--in-place",
                        *CAMERA]
                if breaks:
                    args.insert(-3, "--break-links")
                r = subprocess.run(args, capture_output=True, stdin=subprocess.DEVNULL, timeout=120,
                                   preexec_fn=as_nobody if nobody_runs else None)
                err = r.stderr.decode()
                self.assertEqual(r.returncode, status, err)
                if message:
                    self.assertEqual(err, "ovix-cli: %s: %s\n" % (path, message))
                else:
                    self.assertEqual(err, "")
                self.assertEqual(read(path) == before, status != 0)
                if linked:
                    self.assertEqual(read(other), before, "the other name keeps its content")
                    os.remove(other)
                self.assertEqual(os.listdir(self.tmp), ["hall.wrl"])
                os.remove(path)

        # In a sticky folder root's file, writable by all, cannot be renamed over by nobody: one
        # line says so, and nothing is said of a new file's owner, since none replaced the old one.
        os.chmod(self.tmp, 0o1777)
        path = self.copy("hall.wrl")
        os.chown(path, 0, 0)
        os.chmod(path, 0o666)
        before = read(path)
        r = subprocess.run([cli_for_nobody, "--scene", path, "--viewpoint", "1", "--in-place", *CAMERA],
                           capture_output=True, stdin=subprocess.DEVNULL, timeout=120, preexec_fn=as_nobody)
        err = r.stderr.decode()
        self.assertEqual(r.returncode, 2, err)
        self.assertEqual(err.count("\n"), 1, err)
        self.assertRegex(err, "^ovix-cli: %s: cannot replace the file: " % re.escape(path))
        self.assertEqual(read(path), before)
        self.assertEqual(os.listdir(self.tmp), ["hall.wrl"])


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]], verbosity=2)
