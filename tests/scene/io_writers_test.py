#!/usr/bin/env python3
"""ovix-cli --in-place beside other writers and under signals: two edits of one file at once
both land (a second writer waits for the first one's lock); a signal before the rename stops the
edit with the file untouched and status 128 + the signal; one after the rename has begun lets it
finish with status 0; nothing is ever left beside the file, also when a second signal ends the
program. strace holds a system call back, so that each signal comes at a known step.
Usage: io_writers_test.py OVIX_CLI"""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

CLI = sys.argv[1]
# Under the sanitizers, LeakSanitizer cannot work beneath strace's ptrace and ends the program
# with status 1: these processes are checked for what they do to the file, not for leaks.
os.environ["ASAN_OPTIONS"] = "detect_leaks=0:" + os.environ.get("ASAN_OPTIONS", "")
SCENE = b"#VRML V2.0 utf8\nDEF A Viewpoint { position 0 0 10 }\nDEF B Viewpoint { position 0 0 20 }\n"
EDIT_A = ["--viewpoint", "A", "--in-place", "1 1 1", "0 0 0", "0 1 0"]
EDIT_B = ["--viewpoint", "B", "--in-place", "2 2 2", "0 0 0", "0 1 0"]
RENAMES = "rename,renameat,renameat2"


def read(path):
    with open(path, "rb") as f:
        return f.read()


def held_back(call, when, args):
    """ovix-cli with each `call` held back for 3 s at its entry or exit (when)."""
    return ["strace", "-qq", "-o", "/dev/null", "-e", "trace=" + call,
            "-e", "inject=%s:delay_%s=3000000" % (call, when), CLI, *args]


class Writers(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="ovix-writers-")
        self.path = os.path.join(self.tmp, "s.wrl")
        with open(self.path, "wb") as f:
            f.write(SCENE)

    def tearDown(self):
        shutil.rmtree(self.tmp, ignore_errors=True)

    def assertAlone(self):
        self.assertEqual(os.listdir(self.tmp), ["s.wrl"])

    def traced(self, process):
        """The pid of ovix-cli under strace: signals go to it, not to strace."""
        with open("/proc/%d/task/%d/children" % (process.pid, process.pid)) as f:
            return int(f.read().split()[0])

    def wait_until(self, process, done, what):
        """Polls done() while process runs; fails if it ends first."""
        while not done():
            self.assertIsNone(process.poll(), "ovix-cli ended before " + what)
            time.sleep(0.005)

    def test_two_writers_race_and_both_edits_land(self):
        lost = []
        for round_ in range(200):
            with open(self.path, "wb") as f:
                f.write(SCENE)
            a = subprocess.Popen([CLI, "--scene", self.path, *EDIT_A], stderr=subprocess.PIPE)
            b = subprocess.Popen([CLI, "--scene", self.path, *EDIT_B], stderr=subprocess.PIPE)
            results = [(p.wait(timeout=60), p.stderr.read().decode()) for p in (a, b)]
            a.stderr.close()
            b.stderr.close()
            text = read(self.path)
            for (code, err), edit in zip(results, (b"position 1 1 1", b"position 2 2 2")):
                self.assertIn(code, (0, 1), err)
                if code == 0 and edit not in text:
                    lost.append(round_)
                if code != 0:
                    # Refused, and saying why: the other writer held it past the wait, or touched
                    # it where no lock reaches (a rename changes the moved file's ctime).
                    self.assertTrue("being edited" in err or "changed while it was read" in err, err)
        self.assertEqual(lost, [], "edits that said they succeeded but are not in the file")
        self.assertAlone()

    def test_second_writer_waits_while_the_first_renames(self):
        first = subprocess.Popen(held_back(RENAMES, "enter", ["--scene", self.path, *EDIT_A]),
                                 stderr=subprocess.PIPE)
        # The first writer holds its lock from its first read; wait until its new file exists.
        self.wait_until(first, lambda: len(os.listdir(self.tmp)) == 2, "its temporary file")
        second = subprocess.run([CLI, "--scene", self.path, *EDIT_B], capture_output=True, timeout=60)
        self.assertEqual(first.wait(timeout=60), 0, first.stderr.read())
        self.assertEqual(second.returncode, 0, second.stderr)
        text = read(self.path)
        self.assertIn(b"position 1 1 1", text)
        self.assertIn(b"position 2 2 2", text)
        self.assertAlone()

    def test_signals_before_the_rename_stop_the_edit(self):
        cases = [("SIGINT", [signal.SIGINT]), ("SIGTERM", [signal.SIGTERM]), ("SIGHUP", [signal.SIGHUP]),
                 ("a second signal", [signal.SIGTERM, signal.SIGINT])]
        for label, signals in cases:
            with self.subTest(label):
                # Held in the fsync of the complete new file, before its check and the rename.
                p = subprocess.Popen(held_back("fsync", "enter", ["--scene", self.path, *EDIT_A]),
                                     stderr=subprocess.PIPE)
                self.wait_until(p, lambda: len(os.listdir(self.tmp)) == 2, "its temporary file")
                cli = self.traced(p)
                for s in signals:
                    os.kill(cli, s)
                code = p.wait(timeout=60)
                err = p.stderr.read().decode()
                if len(signals) == 1:
                    self.assertEqual(code, 128 + signals[0], err)
                    self.assertEqual(err, "ovix-cli: %s: stopped by a signal before the file was replaced; "
                                          "it was left as it is\n" % self.path)
                else:
                    # Ended by one of the two (strace ends itself by the signal that ended ovix-cli).
                    self.assertIn(-code if code < 0 else code - 128, signals, err)
                self.assertEqual(read(self.path), SCENE)
                self.assertAlone()

    def test_signals_after_the_rename_began_let_it_finish(self):
        for label, signals in [("one signal", [signal.SIGTERM]), ("two", [signal.SIGTERM, signal.SIGINT])]:
            with self.subTest(label):
                with open(self.path, "wb") as f:
                    f.write(SCENE)
                before = os.stat(self.path).st_ino
                # Held on the way out of the rename: the new file already has the name.
                p = subprocess.Popen(held_back(RENAMES, "exit", ["--scene", self.path, *EDIT_A]),
                                     stderr=subprocess.PIPE)
                self.wait_until(p, lambda: os.stat(self.path).st_ino != before, "the rename")
                cli = self.traced(p)
                for s in signals:
                    os.kill(cli, s)
                code = p.wait(timeout=60)
                if len(signals) == 1:
                    self.assertEqual(code, 0, p.stderr.read())
                self.assertIn(b"position 1 1 1", read(self.path))
                self.assertAlone()


if __name__ == "__main__":
    if shutil.which("strace") is None:
        sys.exit("io_writers_test.py: strace is needed (make deps installs it)")
    unittest.main(argv=sys.argv[:1])
