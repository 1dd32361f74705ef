#!/usr/bin/env python3
"""ovix-cli --tour KEYS --render-frames DIR as a process, with no display: it writes the frames it
says (duration x fps, and the end too unless --loop), each a whole picture of the asked size with
the reference scene's target marker at its centre; a missing folder, one that takes no file and a
frame name that is taken each give one line and status 2, and leave no part of a frame.
Usage: tour_frames_test.py OVIX_CLI"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "browser"))
from browser_support import centroid, read_png  # noqa: E402

CLI = sys.argv[1]
KEYS = "0 2 10 0 0 0 0 1 0\n8 3 -4 0 0 0 0 1 0\n-6 1.5 -6 0 0.5 0 0 1 0\n"


class Frames(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="ovix-frames-")
        self.keys = os.path.join(self.tmp, "keys.txt")
        with open(self.keys, "w") as f:
            f.write(KEYS)
        self.env = dict(os.environ, HOME=self.tmp)
        for name in ("DISPLAY", "WAYLAND_DISPLAY"):
            self.env.pop(name, None)

    def tearDown(self):
        shutil.rmtree(self.tmp, ignore_errors=True)

    def frames(self, folder, *extra):
        r = subprocess.run([CLI, "--tour", self.keys, "--render-frames", folder, *extra], env=self.env,
                           capture_output=True, stdin=subprocess.DEVNULL, timeout=240)
        return r.returncode, r.stdout.decode(), r.stderr.decode()

    def test_writes_the_frames_it_says(self):
        for extra, count in ((["--duration", "1.2", "--fps", "5"], 7), (["--duration", "1.2", "--fps", "5", "--loop"], 6)):
            with self.subTest(" ".join(extra)):
                folder = tempfile.mkdtemp(dir=self.tmp)
                status, out, err = self.frames(folder, "--size", "160x120", *extra)
                self.assertEqual((status, out, err), (0, "", ""))
                self.assertEqual(sorted(os.listdir(folder)), [f"frame{k:04d}.png" for k in range(1, count + 1)])
                pictures = []
                for k in range(1, count + 1):
                    rows = read_png(os.path.join(folder, f"frame{k:04d}.png"))
                    self.assertEqual((len(rows[0]), len(rows)), (160, 120))
                    # The yellow ball at the target.
                    yellow = centroid(rows, lambda p: p[0] > 200 and p[1] > 200 and p[2] < 80)
                    self.assertIsNotNone(yellow, f"frame {k}")
                    self.assertLess(abs(yellow[0] - 79.5), 2, f"frame {k}: {yellow}")
                    self.assertLess(abs(yellow[1] - 59.5), 2, f"frame {k}: {yellow}")
                    pictures.append(rows)
                # The camera moves: the first and the middle frames differ.
                self.assertNotEqual(pictures[0], pictures[count // 2])

    def test_failures_say_one_line_and_leave_no_part_of_a_frame(self):
        missing = os.path.join(self.tmp, "missing")
        status, out, err = self.frames(missing, "--duration", "1", "--fps", "2")
        self.assertEqual((status, out), (2, ""))
        self.assertEqual(err, f"ovix-cli: --render-frames: cannot write into {missing}: No such file or directory\n")
        self.assertFalse(os.path.exists(missing))

        # A folder that takes no new file, as a full disk takes none.
        status, out, err = self.frames("/proc/self", "--duration", "1", "--fps", "2", "--size", "64x48")
        self.assertEqual((status, out), (2, ""))
        self.assertRegex(err, r"^ovix-cli: cannot write /proc/self/frame0001\.png: [^\n]+\n$")
        self.assertEqual([n for n in os.listdir("/proc/self") if "frame" in n], [])

        # The third frame's name is taken by a folder: said by name before any frame is drawn.
        folder = os.path.join(self.tmp, "frames")
        os.makedirs(os.path.join(folder, "frame0003.png", "taken"))
        status, out, err = self.frames(folder, "--duration", "2", "--fps", "2", "--size", "64x48")
        self.assertEqual((status, out), (2, ""))
        self.assertRegex(err, r"^ovix-cli: --render-frames [^\n]*/frame0003\.png: it is not a regular file; "
                              r"nothing drawn\n$")
        self.assertEqual(sorted(os.listdir(folder)), ["frame0003.png"])

    def test_every_way_of_giving_the_keys_and_options(self):
        # Option values are no camera and the keys come from a file, standard input or after "--":
        # each draws the same two frames (1 s at 2 a second, looping).
        dash = os.path.join(self.tmp, "-keys.txt")
        shutil.copy(self.keys, dash)
        cases = {
            "file": (["--tour", self.keys, "--loop", "--duration", "1", "--fps", "2"], None),
            "standard input": (["--tour", "--loop", "--duration", "1", "--fps", "2"], KEYS),
            "after --": (["--tour", "--loop", "--duration=1", "--fps=2", "--render-frames", "{}", "--", dash], None),
        }
        for label, (args, stdin) in cases.items():
            with self.subTest(label):
                folder = tempfile.mkdtemp(dir=self.tmp)
                args = [a.replace("{}", folder) for a in args]
                if "--render-frames" not in args:
                    args += ["--render-frames", folder]
                r = subprocess.run([CLI, "--size", "32x24", *args], env=self.env, capture_output=True,
                                   input=(stdin or "").encode(), timeout=240)
                self.assertEqual((r.returncode, r.stdout, r.stderr), (0, b"", b""))
                self.assertEqual(sorted(os.listdir(folder)), ["frame0001.png", "frame0002.png"])

    def test_more_frames_than_can_be_counted_are_refused(self):
        # 2^63 frames and past wrapped to a count of one or two, drawn with status 0.
        for duration, fps in (("1e300", "25"), ("9223372036854775.808", "1000"), ("1e17", "92.3")):
            with self.subTest(duration=duration, fps=fps):
                folder = tempfile.mkdtemp(dir=self.tmp)
                status, out, err = self.frames(folder, "--duration", duration, "--fps", fps, "--size", "64x48")
                self.assertEqual((status, out), (1, ""))
                self.assertEqual(err, "ovix-cli: --duration times --fps is 2^63 frames or more, "
                                      "more than can be counted\n")
                self.assertEqual(os.listdir(folder), [])

    def test_many_frames_shared_among_workers(self):
        # Enough frames that, on a machine of several processors, workers draw them side by side.
        folder = tempfile.mkdtemp(dir=self.tmp)
        status, out, err = self.frames(folder, "--duration", "3", "--fps", "20", "--size", "64x48")
        self.assertEqual((status, out, err), (0, "", ""))
        self.assertEqual(sorted(os.listdir(folder)), [f"frame{k:04d}.png" for k in range(1, 62)])
        for k in range(1, 62):
            rows = read_png(os.path.join(folder, f"frame{k:04d}.png"))
            yellow = centroid(rows, lambda p: p[0] > 200 and p[1] > 200 and p[2] < 80)
            self.assertIsNotNone(yellow, f"frame {k}")
            self.assertLess(max(abs(yellow[0] - 31.5), abs(yellow[1] - 23.5)), 2, f"frame {k}: {yellow}")

        # Frame 30's name is taken: one line, and no worker draws anything.
        folder = os.path.join(self.tmp, "blocked")
        os.makedirs(os.path.join(folder, "frame0030.png", "taken"))
        status, out, err = self.frames(folder, "--duration", "3", "--fps", "20", "--size", "64x48")
        self.assertEqual((status, out), (2, ""))
        self.assertRegex(err, r"^ovix-cli: --render-frames [^\n]*/frame0030\.png: it is not a regular file; "
                              r"nothing drawn\n$")
        self.assertEqual(sorted(os.listdir(folder)), ["frame0030.png"])

    def test_video_without_ffmpeg_says_so(self):
        folder = tempfile.mkdtemp(dir=self.tmp)
        bare = os.path.join(self.tmp, "bin")
        os.mkdir(bare)
        env = dict(self.env, PATH=bare)
        r = subprocess.run([os.path.abspath(CLI), "--tour", self.keys, "--render-frames", folder, "--duration", "0.4",
                            "--fps", "5", "--size", "32x24", "--video", os.path.join(self.tmp, "tour.mp4")],
                           env=env, capture_output=True, stdin=subprocess.DEVNULL, timeout=240)
        self.assertEqual(r.returncode, 2)
        self.assertEqual(len(r.stderr.decode().splitlines()), 1, r.stderr)
        self.assertIn("ffmpeg is not installed", r.stderr.decode())
        self.assertEqual(len(os.listdir(folder)), 3)

    def test_video_has_every_frame(self):
        ffprobe = shutil.which("ffprobe")
        if shutil.which("ffmpeg") is None or ffprobe is None:
            self.skipTest("Debian's ffmpeg is not installed")
        folder = tempfile.mkdtemp(dir=self.tmp)
        video = os.path.join(self.tmp, "tour.mp4")
        # 0.8 s at 5 a second and the end: 5 frames, of an odd width that the encoder pads.
        status, out, err = self.frames(folder, "--duration", "0.8", "--fps", "5", "--size", "65x48", "--video", video)
        self.assertEqual((status, out, err), (0, "", ""))
        self.assertEqual(len(os.listdir(folder)), 5)
        probe = subprocess.run([ffprobe, "-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                                "stream=codec_type,nb_read_frames,width,height,avg_frame_rate", "-of", "json", video],
                               capture_output=True, timeout=120)
        self.assertEqual(probe.returncode, 0, probe.stderr)
        stream = json.loads(probe.stdout)["streams"][0]
        self.assertEqual((stream["codec_type"], int(stream["nb_read_frames"]), stream["width"], stream["height"],
                          stream["avg_frame_rate"]), ("video", 5, 66, 48, "5/1"))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
