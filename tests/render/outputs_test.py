#!/usr/bin/env python3
"""What --render-all DIR/, --render-frames DIR and --video OUT may write, as processes with no
display: never a file the scene reads, never through a link planted in the folder, never over a
file of another kind without --force, an old video kept whole whatever ffmpeg meets, exactly this
run's frames in the video, no frame of a run that failed, no temporary file after a signal or
the deadline, and no process of the run once ovix-cli was killed.
Usage: outputs_test.py OVIX_CLI"""
import os
import random
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "browser"))
from browser_support import processes_of_run, read_png  # noqa: E402

CLI = os.path.abspath(sys.argv[1])
KEYS = "0 2 10 0 0 0 0 1 0\n8 3 -4 0 0 0 0 1 0\n-6 1.5 -6 0 0.5 0 0 1 0\n"
TEXT = b"my notes, not a picture\n"


def png(width, height, pixel=lambda x, y: (255, 0, 0)):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    rows = b"".join(b"\x00" + b"".join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def textured_scene(texture, viewpoints=("A", "B", "C")):
    points = "".join(f"DEF {name} Viewpoint {{ position {i} 0 10 }}\n" for i, name in enumerate(viewpoints))
    return ("#VRML V2.0 utf8\n" + points + "Shape { appearance Appearance { texture ImageTexture { url \"" + texture +
            "\" } } geometry Box { size 8 8 8 } }\n")


def wait_until(condition, seconds):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if condition():
            return True
        time.sleep(0.02)
    return condition()


def temporaries(folder):
    return [n for n in os.listdir(folder) if n.startswith(".ovix-") or n.startswith(".partial")]


class Outputs(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="ovix-outputs-")
        self.keys = os.path.join(self.tmp, "keys.txt")
        with open(self.keys, "w") as f:
            f.write(KEYS)
        self.env = dict(os.environ, HOME=self.tmp)
        for name in ("DISPLAY", "WAYLAND_DISPLAY"):
            self.env.pop(name, None)
        # A file outside every output folder, that a planted link names.
        self.outside = os.path.join(self.tmp, "outside.txt")
        with open(self.outside, "wb") as f:
            f.write(TEXT)

    def tearDown(self):
        shutil.rmtree(self.tmp, ignore_errors=True)

    def run_cli(self, args, env=None, **kwargs):
        r = subprocess.run([CLI, *args], env=env or self.env, capture_output=True, stdin=subprocess.DEVNULL,
                           timeout=240, **kwargs)
        return r.returncode, r.stdout.decode(), r.stderr.decode()

    def frames(self, folder, *extra, **kwargs):
        return self.run_cli(["--tour", self.keys, "--render-frames", folder, "--size", "32x24", *extra], **kwargs)

    def folder_with_scene(self, name, texture):
        """A folder holding a scene and its texture, the texture named as an output would be."""
        folder = os.path.join(self.tmp, name)
        os.makedirs(folder)
        scene = os.path.join(folder, "scene.wrl")
        with open(scene, "w") as f:
            f.write(textured_scene(texture))
        with open(os.path.join(folder, texture), "wb") as f:
            f.write(png(4, 4))
        return folder, scene

    def snapshot(self, folder):
        found = {}
        for name in os.listdir(folder):
            path = os.path.join(folder, name)
            found[name] = os.readlink(path) if os.path.islink(path) else (
                open(path, "rb").read() if os.path.isfile(path) else "folder")
        return found

    def test_render_all_refuses_what_it_must_not_replace(self):
        # (what is in the way, the file it is, the words of the one line); nothing is drawn.
        cases = [
            ("the scene's texture", "1-A.png", "the scene reads it"),
            ("a planted link", "2-B.png", "symbolic link"),
            ("a text file", "3-C.png", "not a PNG picture (--force replaces it)"),
            ("the sheet is the texture", None, "the scene reads it"),
        ]
        for what, name, words in cases:
            with self.subTest(what):
                texture = "1-A.png" if "texture" in what else "texture.png"
                folder, scene = self.folder_with_scene(what.replace(" ", "_"), texture)
                if name == "2-B.png":
                    os.symlink(self.outside, os.path.join(folder, name))
                elif name == "3-C.png":
                    with open(os.path.join(folder, name), "wb") as f:
                        f.write(TEXT)
                before = self.snapshot(folder)
                out = folder + "/" if name else os.path.join(folder, "1-A.png")
                status, stdout, err = self.run_cli(["--scene", scene, "--render-all", out, "--size", "32x24"])
                self.assertEqual((status, stdout, len(err.splitlines())), (2, "", 1), err)
                self.assertIn(words, err)
                self.assertIn("nothing written", err)
                self.assertEqual(self.snapshot(folder), before)
                self.assertEqual(open(self.outside, "rb").read(), TEXT)
        # --force replaces the text file, but never the scene's own texture.
        folder, scene = self.folder_with_scene("forced", "texture.png")
        with open(os.path.join(folder, "3-C.png"), "wb") as f:
            f.write(TEXT)
        status, _, err = self.run_cli(["--force", "--scene", scene, "--render-all", folder + "/", "--size", "32x24"])
        self.assertEqual(status, 0, err)
        self.assertEqual(len(read_png(os.path.join(folder, "3-C.png"))), 24)
        status, _, err = self.run_cli(["--force", "--scene", scene, "--render-all", os.path.join(folder, "texture.png"),
                                       "--size", "32x24"])
        self.assertEqual(status, 2, err)
        self.assertIn("the scene reads it", err)

    def test_render_all_long_names(self):
        # X3D allows a DEF of any length; two share their first 250 bytes.
        common = "V" * 250
        names = (common + "x" * 50, common + "y" * 50, "Short")
        scene = os.path.join(self.tmp, "long.wrl")
        with open(scene, "w") as f:
            f.write(textured_scene("none.png", names))
        listings = []
        for run in range(2):
            folder = os.path.join(self.tmp, f"long{run}")
            status, _, err = self.run_cli(["--scene", scene, "--render-all", folder + "/", "--size", "32x24"])
            self.assertEqual(status, 0, err)
            listing = sorted(os.listdir(folder))
            self.assertEqual(len(listing), 3, listing)
            self.assertIn("3-Short.png", listing)
            for name in listing:
                self.assertLess(len(name.encode()), 200, name)
                self.assertEqual(len(read_png(os.path.join(folder, name))), 24, name)
            listings.append(listing)
        self.assertEqual(listings[0], listings[1])  # the same names on every run

    def test_frames_and_video_refuse_what_they_must_not_replace(self):
        # (what, frames drawn, the file in the way, the option's name, the words of the line)
        cases = [
            ("the scene's texture", "frame0001.png", [], "the scene reads it"),
            ("a planted link", "frame0002.png", [], "symbolic link"),
            ("a planted link, frames drawn by workers", "frame0040.png", ["--fps", "20", "--duration", "3"],
             "symbolic link"),
            ("a text file", "frame0003.png", [], "not a PNG picture (--force replaces it)"),
            ("a folder", "frame0004.png", [], "not a regular file"),
            ("the video is the texture", "texture.png", ["--video", "texture.png"], "the scene reads it"),
            ("the video is a text file", "notes.mp4", ["--video", "notes.mp4"], "not a video (--force replaces it)"),
            ("the video is the keys file", "keys.mp4", ["--video", "keys.mp4", "--force"], "the tour's keys file"),
        ]
        for what, name, extra, words in cases:
            with self.subTest(what):
                texture = name if what == "the scene's texture" else "texture.png"
                folder, scene = self.folder_with_scene(what.replace(" ", "_").replace(",", ""), texture)
                path = os.path.join(folder, name)
                if "link" in what:
                    os.symlink(self.outside, path)
                elif what == "a folder":
                    os.makedirs(os.path.join(path, "taken"))
                elif not os.path.exists(path):
                    with open(path, "wb") as f:
                        f.write(TEXT)
                extra = [os.path.join(folder, e) if e.endswith((".png", ".mp4")) else e for e in extra]
                keys = path if "keys" in what else self.keys
                if keys == path:
                    with open(keys, "w") as f:
                        f.write(KEYS)
                before = self.snapshot(folder)
                # A row may give its own --duration and --fps: an option is given once.
                timing = [] if "--fps" in extra else ["--duration", "0.8", "--fps", "5"]
                status, out, err = self.run_cli(["--tour", keys, "--render-frames", folder, "--size", "32x24",
                                                 "--scene", scene, *timing, *extra])
                self.assertEqual((status, out, len(err.splitlines())), (2, "", 1), err)
                self.assertIn(words, err)
                self.assertIn("nothing drawn", err)
                self.assertEqual(self.snapshot(folder), before)
                self.assertEqual(open(self.outside, "rb").read(), TEXT)

        # A link planted where the frames were once first written is never written through.
        folder = os.path.join(self.tmp, "old_partial")
        os.makedirs(folder)
        os.symlink(self.outside, os.path.join(folder, ".partialframe0002.png"))
        status, _, err = self.frames(folder, "--duration", "0.8", "--fps", "5")
        self.assertEqual(status, 0, err)
        self.assertEqual(open(self.outside, "rb").read(), TEXT)
        # --force replaces a text file named as a frame.
        with open(os.path.join(folder, "frame0003.png"), "wb") as f:
            f.write(TEXT)
        status, _, err = self.frames(folder, "--duration", "0.8", "--fps", "5", "--force")
        self.assertEqual(status, 0, err)
        self.assertEqual(len(read_png(os.path.join(folder, "frame0003.png"))), 24)

    def test_a_full_disk_leaves_no_frame_of_the_run(self):
        # Frames that look at a noisy texture compress badly: under a file size limit the later
        # frames cannot be written while the first ones (the sky) can, as on a disk filling up.
        rng = random.Random(7)
        noise = png(128, 128, lambda x, y: (rng.randrange(256), rng.randrange(256), rng.randrange(256)))
        scene = os.path.join(self.tmp, "noise.wrl")
        with open(os.path.join(self.tmp, "noise.png"), "wb") as f:
            f.write(noise)
        with open(scene, "w") as f:
            f.write(textured_scene("noise.png"))
        keys = os.path.join(self.tmp, "turn.txt")
        with open(keys, "w") as f:
            f.write("0 0 10 0 0 30 0 1 0\n0 0 10 10 0 10 0 1 0\n0 0 10 0 0 0 0 1 0\n")

        def limited():
            import resource
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
            resource.setrlimit(resource.RLIMIT_FSIZE, (8192, 8192))
        for what, rate in (("in one process", "5"), ("shared among workers", "20")):
            with self.subTest(what):
                folder = tempfile.mkdtemp(dir=self.tmp)
                status, out, err = self.run_cli(["--tour", keys, "--render-frames", folder, "--scene", scene,
                                                 "--duration", "3", "--fps", rate, "--size", "160x120"],
                                                preexec_fn=limited)
                self.assertEqual((status, out, len(err.splitlines())), (2, "", 1), err)
                self.assertIn("File too large", err)
                self.assertEqual(os.listdir(folder), [])
        # The same tour without the limit draws every frame, the small ones first.
        folder = tempfile.mkdtemp(dir=self.tmp)
        status, _, err = self.run_cli(["--tour", keys, "--render-frames", folder, "--scene", scene, "--duration", "3",
                                       "--fps", "5", "--size", "160x120"])
        self.assertEqual(status, 0, err)
        sizes = [os.path.getsize(os.path.join(folder, f"frame{k:04d}.png")) for k in range(1, 17)]
        self.assertLess(sizes[0], 8192)
        self.assertGreater(sizes[-1], 8192)

    def start_long_run(self, folder, *extra):
        """Frames big enough that a temporary file is there most of the run, and so many that no
        machine draws them all before the run is stopped (or its 3 s deadline passes)."""
        return subprocess.Popen([CLI, "--tour", self.keys, "--render-frames", folder, "--size", "1600x1200",
                                 "--duration", "600", "--fps", "10", *extra], env=self.env, stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)

    def test_signals_and_the_deadline_leave_no_temporary_file(self):
        picture = ["--render", "big.png", "--size", "8192x8192", "0 0 10", "0 0 0", "0 1 0"]
        for sent, what in ((signal.SIGTERM, "frames"), (signal.SIGINT, "frames"), (signal.SIGTERM, "a picture")):
            with self.subTest(f"{signal.Signals(sent).name} to {what}"):
                folder = tempfile.mkdtemp(dir=self.tmp)
                if what == "frames":
                    run = self.start_long_run(folder)
                else:
                    run = subprocess.Popen([CLI, *picture], cwd=folder, env=self.env, stdin=subprocess.DEVNULL,
                                           stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
                try:
                    self.assertTrue(wait_until(lambda: temporaries(folder), 120), "no frame was being written")
                    run.send_signal(sent)
                    run.wait(timeout=60)
                finally:
                    run.kill()
                    run.wait()
                self.assertEqual(run.returncode, -sent)
                self.assertEqual(temporaries(folder), [])
                self.assertTrue(wait_until(lambda: not processes_of_run(run.pid), 5), processes_of_run(run.pid))
        folder = tempfile.mkdtemp(dir=self.tmp)
        run = self.start_long_run(folder, "--timeout", "3")
        _, err = run.communicate(timeout=120)
        self.assertEqual(run.returncode, 2, err)
        self.assertIn(b"did not finish within 3 s", err)
        self.assertEqual(temporaries(folder), [])

    def test_workers_die_with_a_killed_ovix_cli(self):
        folder = tempfile.mkdtemp(dir=self.tmp)
        run = self.start_long_run(folder)
        try:
            # Workers are there once the frames are being written.
            self.assertTrue(wait_until(lambda: temporaries(folder), 120), "no frame was being written")
            # Workers are forked where there are processors for two at least (a worker keeps two busy).
            if min(4, len(os.sched_getaffinity(0)) // 2) > 1:
                self.assertGreater(len(processes_of_run(run.pid)), 1, "the frames are not drawn by workers")
            run.kill()
            run.wait()
            self.assertTrue(wait_until(lambda: not processes_of_run(run.pid), 2), f"left running: {processes_of_run(run.pid)}")
        finally:
            run.kill()
            run.wait()
        # Nothing draws on: the folder stays as it is.
        drawn = sorted(os.listdir(folder))
        self.assertFalse(wait_until(lambda: sorted(os.listdir(folder)) != drawn, 1))

    def ffprobe_frames(self, video):
        probe = subprocess.run(["ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                                "stream=nb_read_frames", "-of", "csv=p=0", video], capture_output=True, timeout=120)
        self.assertEqual(probe.returncode, 0, probe.stderr)
        return int(probe.stdout)

    def test_video_has_only_this_runs_frames(self):
        if shutil.which("ffmpeg") is None or shutil.which("ffprobe") is None:
            self.skipTest("Debian's ffmpeg is not installed")
        folder = tempfile.mkdtemp(dir=self.tmp)
        # A longer run first: 21 frames; then 5 over them.
        status, _, err = self.frames(folder, "--duration", "4", "--fps", "5")
        self.assertEqual(status, 0, err)
        video = os.path.join(self.tmp, "tour.mp4")
        status, out, err = self.frames(folder, "--duration", "0.8", "--fps", "5", "--video", video)
        self.assertEqual((status, out, err), (0, "", ""))
        self.assertEqual(self.ffprobe_frames(video), 5)
        self.assertEqual(temporaries(self.tmp), [])

    def test_a_failing_encoder_keeps_the_old_video(self):
        ffprobe = shutil.which("ffprobe")
        if shutil.which("ffmpeg") is None or ffprobe is None:
            self.skipTest("Debian's ffmpeg is not installed")
        folder = tempfile.mkdtemp(dir=self.tmp)
        video = os.path.join(self.tmp, "tour.mp4")
        status, _, err = self.frames(folder, "--duration", "0.8", "--fps", "5", "--video", video)
        self.assertEqual(status, 0, err)
        old = open(video, "rb").read()
        # Stand-ins for ffmpeg, each failing as ffmpeg does; each writes into the name it is given.
        cases = [
            ("a full disk", 'echo "[mp4 @ 0x1] Error writing trailer" >&2\n'
                            'echo "av_interleaved_write_frame(): No space left on device" >&2\n'
                            'echo "Conversion failed!" >&2\nexit 1', "No space left on device"),
            ("an error of several lines", 'echo "Error while opening encoder" >&2\necho "Conversion failed!" >&2\n'
                                          'exit 1', "Conversion failed!"),
            ("status 0 and no video", "exit 0", "cannot be read back"),
        ]
        for what, body, words in cases:
            with self.subTest(what):
                tools = tempfile.mkdtemp(dir=self.tmp)
                with open(os.path.join(tools, "ffmpeg"), "w") as f:
                    f.write('#!/bin/sh\nfor last; do :; done\necho junk > "$last"\n' + body + "\n")
                os.chmod(os.path.join(tools, "ffmpeg"), 0o755)
                os.symlink(ffprobe, os.path.join(tools, "ffprobe"))
                env = dict(self.env, PATH=tools + ":/usr/bin:/bin")
                status, out, err = self.frames(folder, "--duration", "0.8", "--fps", "5", "--video", video, env=env)
                self.assertEqual((status, out, len(err.splitlines())), (2, "", 1), err)
                self.assertTrue(err.startswith("ovix-cli: --video: "), err)
                self.assertIn(words, err)
                self.assertEqual(open(video, "rb").read(), old)
                self.assertEqual(temporaries(self.tmp), [])
                self.assertEqual(len(os.listdir(folder)), 5)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
