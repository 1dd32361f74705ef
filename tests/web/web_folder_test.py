#!/usr/bin/env python3
"""ovix-cli --web's folder and --serve's server, without a browser: the folder holds the page, the
scene and every file it reads (a gzipped scene as it is) and the runtime; it never goes over a
scene's own files, replaces an older page only with --force, and a failure leaves nothing. The
server answers on 127.0.0.1 with the folder's regular files only (no "..", no link out of it, no
folder listing) and ends on Ctrl-C.
Usage: web_folder_test.py OVIX_CLI"""
import gzip
import json
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import unittest

CLI = sys.argv.pop(1)

SCENE = """#VRML V2.0 utf8
EXTERNPROTO Post [ field SFFloat height ] "protos/post.wrl#Post"
Viewpoint { position 0 1 10 description "a <b> & \\"c\\"" }
DEF Inner Inline { url "parts/inner.wrl.gz" }
Shape { appearance Appearance { texture ImageTexture { url [ "missing.png" "pics/wood.png" ] } } geometry Box { } }
Anchor { url "elsewhere.html" children Shape { geometry Sphere { } } }
Post { height 2 }
"""
INNER = """#VRML V2.0 utf8
Viewpoint { position 1 1 5 }
Shape { appearance Appearance { texture ImageTexture { url "../pics/stone.png" } } geometry Cone { } }
"""
POST = """#VRML V2.0 utf8
PROTO Post [ field SFFloat height 1 ] { Shape { geometry Cylinder { height IS height } } }
"""


def run(*args):
    return subprocess.run([CLI, *args], capture_output=True, text=True, stdin=subprocess.DEVNULL, timeout=120)


def content(path, mode="rb"):
    with open(path, mode) as f:
        return f.read()


def tree(folder):
    out = set()
    for root, dirs, files in os.walk(folder):
        for name in files:
            out.add(os.path.relpath(os.path.join(root, name), folder))
    return out


class Folder(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="ovix-webfolder-")
        s = os.path.join(self.tmp, "scene")
        for sub in ("parts", "pics", "protos"):
            os.makedirs(os.path.join(s, sub))
        self.scene = os.path.join(s, "world.wrl")
        with open(self.scene, "w") as f:
            f.write(SCENE)
        with gzip.open(os.path.join(s, "parts", "inner.wrl.gz"), "wt") as f:
            f.write(INNER)
        with open(os.path.join(s, "protos", "post.wrl"), "w") as f:
            f.write(POST)
        for name in ("wood.png", "stone.png"):
            with open(os.path.join(s, "pics", name), "wb") as f:
                f.write(b"\x89PNG not really " + name.encode())

    def tearDown(self):
        shutil.rmtree(self.tmp, ignore_errors=True)

    def test_the_folder_holds_the_page_the_scene_its_files_and_the_runtime(self):
        out = os.path.join(self.tmp, "page")
        r = run("--scene", self.scene, "--web", out + "/", "--title", "Wood & stone")
        self.assertEqual(r.returncode, 0, r.stderr)
        # The missing first URL of the texture is no fault: the second is there.
        self.assertEqual(r.stderr, "")
        files = tree(out)
        scene_files = {f for f in files if f.startswith("scene/")}
        self.assertEqual(scene_files, {"scene/world.wrl", "scene/parts/inner.wrl.gz", "scene/protos/post.wrl",
                                       "scene/pics/wood.png", "scene/pics/stone.png"})
        for name in scene_files:
            self.assertEqual(content(os.path.join(out, name)), content(os.path.join(self.tmp, name)), name)
        for needed in ("index.html", "x_ite/x_ite.min.js", "x_ite/x_ite.css", "x_ite/LICENSE.md"):
            self.assertIn(needed, files)
        self.assertTrue(any(f.startswith("x_ite/assets/components/") for f in files))
        # No Text in the scene: the runtime's fonts for it stay out.
        self.assertFalse(any(f.startswith("x_ite/assets/fonts/Droid/") for f in files))
        page = content(os.path.join(out, "index.html"), "r")
        self.assertIn("<title>Wood &amp; stone</title>", page)
        data = json.loads(re.search(r'<script type="application/json" id="ovix-data">(.*?)</script>', page, re.S).group(1))
        self.assertEqual(data["scene"], "scene/world.wrl")
        self.assertEqual([v["selector"] for v in data["viewpoints"]], ["1", "1.1"])
        self.assertEqual(data["viewpoints"][0]["label"], '1 "a <b> & "c""')
        self.assertEqual(data["viewpoints"][1]["label"], "1.1 Inner/1")
        self.assertEqual(data["viewpoints"][0]["position"], [0, 1, 10])
        # The description's markup cannot end the script that holds it.
        self.assertNotIn("<b>", page.split('id="ovix-data">')[1].split("</script>")[0])
        self.assertIn('data-viewpoint="1.1"', page)

    def test_files_beside_the_scenes_folder_keep_their_places_and_others_are_said(self):
        shared = os.path.join(self.tmp, "shared")
        os.makedirs(shared)
        with open(os.path.join(shared, "sky.png"), "wb") as f:
            f.write(b"sky")
        absolute = os.path.join(self.tmp, "absolute.png")
        with open(absolute, "wb") as f:
            f.write(b"abs")
        with open(self.scene, "a") as f:
            f.write('Background { frontUrl "../shared/sky.png" backUrl "%s" leftUrl "https://example.org/l.png" }\n'
                    % absolute)
        out = os.path.join(self.tmp, "page")
        r = run("--scene", self.scene, "--web", out)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(r.stderr.splitlines(), [
            "ovix-cli: https://example.org/l.png: not a local file, not copied; the page asks the network for it",
            f"ovix-cli: {absolute}: named by an absolute path, which the page cannot reach; not copied"])
        files = tree(out)
        # The folder that holds them all is the page's scene/: the URL between them still works.
        self.assertIn("scene/shared/sky.png", files)
        self.assertIn("scene/scene/world.wrl", files)
        self.assertFalse(any(f.endswith("absolute.png") for f in files))
        page = content(os.path.join(out, "index.html"), "r")
        self.assertIn('"scene":"scene/scene/world.wrl"', page)

    def test_the_same_scene_with_text_brings_its_fonts(self):
        with open(self.scene, "a") as f:
            f.write('Shape { geometry Text { string "hi" } }\n')
        out = os.path.join(self.tmp, "page")
        self.assertEqual(run("--scene", self.scene, "--web", out).returncode, 0)
        self.assertTrue(any(f.startswith("x_ite/assets/fonts/Droid/") for f in tree(out)))

    def test_never_over_the_scenes_files_nor_a_folder_that_is_not_a_page(self):
        other = os.path.join(self.tmp, "notes")
        os.makedirs(other)
        with open(os.path.join(other, "todo.txt"), "w") as f:
            f.write("keep me\n")
        cases = [
            ("the scene's own folder", os.path.join(self.tmp, "scene"), [], "holds the scene file itself"),
            ("a folder of the scene's files", os.path.join(self.tmp, "scene", "pics"), ["--force"],
             "holds a file the scene reads"),
            ("the scene file", self.scene, ["--force"], "it is the scene file itself"),
            ("a folder of other files", other, ["--force"], "not a page of ovix-cli --web"),
        ]
        for what, out, extra, said in cases:
            with self.subTest(what):
                before = {p: content(os.path.join(self.tmp, p)) for p in tree(self.tmp)}
                r = run("--scene", self.scene, "--web", out, *extra)
                self.assertEqual(r.returncode, 2)
                self.assertIn(said, r.stderr)
                self.assertIn("not written", r.stderr)
                after = {p: content(os.path.join(self.tmp, p)) for p in tree(self.tmp)}
                self.assertEqual(after, before)
                self.assertEqual([n for n in os.listdir(os.path.dirname(out)) if n.startswith(".ovix")], [])

    def test_an_older_page_is_replaced_only_with_force(self):
        out = os.path.join(self.tmp, "page")
        self.assertEqual(run("--scene", self.scene, "--web", out, "--title", "first").returncode, 0)
        r = run("--scene", self.scene, "--web", out, "--title", "second")
        self.assertEqual(r.returncode, 2)
        self.assertIn("--force", r.stderr)
        self.assertIn("<title>first</title>", content(os.path.join(out, "index.html"), "r"))
        with open(os.path.join(out, "left-over.txt"), "w") as f:
            f.write("from the older page\n")
        r = run("--scene", self.scene, "--web", out, "--title", "second", "--force")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn("<title>second</title>", content(os.path.join(out, "index.html"), "r"))
        self.assertNotIn("left-over.txt", os.listdir(out))
        self.assertEqual([n for n in os.listdir(self.tmp) if n.startswith(".ovix")], [])
        # An empty folder is a new page's place.
        empty = os.path.join(self.tmp, "empty")
        os.makedirs(empty)
        self.assertEqual(run("--scene", self.scene, "--web", empty).returncode, 0)
        self.assertIn("index.html", os.listdir(empty))

    def test_a_folder_that_cannot_be_made_leaves_nothing(self):
        r = run("--scene", self.scene, "--web", os.path.join(self.tmp, "no", "such", "page"))
        self.assertEqual(r.returncode, 2)
        self.assertEqual(r.stderr.count("\n"), 1, r.stderr)
        self.assertFalse(os.path.exists(os.path.join(self.tmp, "no")))

    def test_usage(self):
        cases = [
            (["--web", "out"], "--web needs --scene FILE"),
            (["--scene", self.scene, "--web", "out", "--viewpoint", "1"], "--viewpoint does not go with --web"),
            (["--serve", "out", "--scene", self.scene], "--scene does not go with --serve"),
            (["--scene", self.scene, "--web", "out", "--port", "80"], "--port does not go with --web"),
            (["--scene", self.scene, "--web", "out", "--size", "0x10"], "--size: expected WIDTHxHEIGHT"),
            (["--serve", "out", "--port", "70000"], "--port: expected a whole number from 1 to 65535"),
            (["--scene", self.scene, "--title", "x"], "option '--title' does not go with --scene; it goes with --web"),
        ]
        for args, said in cases:
            with self.subTest(" ".join(args)):
                r = run(*args)
                self.assertEqual(r.returncode, 2)
                self.assertIn(said, r.stderr)
        self.assertEqual(os.listdir(self.tmp), ["scene"])


class Serve(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="ovix-serve-")
        cls.folder = os.path.join(cls.tmp, "site")
        os.makedirs(os.path.join(cls.folder, "sub"))
        with open(os.path.join(cls.folder, "index.html"), "w") as f:
            f.write("<p>home</p>\n")
        with open(os.path.join(cls.folder, "sub", "a b.js"), "w") as f:
            f.write("export const a = 1;\n")
        with open(os.path.join(cls.tmp, "secret.txt"), "w") as f:
            f.write("outside\n")
        os.symlink(os.path.join(cls.tmp, "secret.txt"), os.path.join(cls.folder, "out-link.txt"))
        os.symlink("index.html", os.path.join(cls.folder, "in-link.html"))
        os.mkfifo(os.path.join(cls.folder, "pipe"))
        cls.server = subprocess.Popen([CLI, "--serve", cls.folder], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                      stdin=subprocess.DEVNULL, text=True)
        cls.line = cls.server.stdout.readline()
        m = re.search(r"http://127\.0\.0\.1:(\d+)/", cls.line)
        cls.port = int(m.group(1)) if m else None

    @classmethod
    def tearDownClass(cls):
        if cls.server.poll() is None:
            cls.server.kill()
            cls.server.wait()
        cls.server.stdout.close()
        cls.server.stderr.close()
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def ask(self, request):
        with socket.create_connection(("127.0.0.1", self.port), timeout=30) as s:
            s.sendall(request.encode("latin-1"))
            data = b""
            while chunk := s.recv(65536):
                data += chunk
        head, _, body = data.partition(b"\r\n\r\n")
        lines = head.decode("latin-1").split("\r\n")
        headers = dict(line.split(": ", 1) for line in lines[1:])
        return int(lines[0].split()[1]), headers, body

    def get(self, path, method="GET"):
        return self.ask(f"{method} {path} HTTP/1.1\r\nHost: x\r\n\r\n")

    def test_answers_with_the_folders_files_and_nothing_else(self):
        self.assertIsNotNone(self.port, self.line)
        cases = [
            ("/", 200, b"<p>home</p>\n", "text/html; charset=utf-8"),
            ("/index.html?x=1", 200, b"<p>home</p>\n", "text/html; charset=utf-8"),
            ("/sub/a%20b.js", 200, b"export const a = 1;\n", "text/javascript; charset=utf-8"),
            ("/in-link.html", 200, b"<p>home</p>\n", None),
            ("/sub/", 404, None, None),          # a folder without a page: no listing
            ("/sub", 404, None, None),
            ("/../secret.txt", 404, None, None),
            ("/sub/%2e%2e/%2e%2e/secret.txt", 404, None, None),
            ("/out-link.txt", 404, None, None),  # a link that leads out of the folder
            ("/pipe", 404, None, None),          # not a regular file: never opened
            ("/nothing.js", 404, None, None),
            ("/%00", 404, None, None),
            ("relative", 404, None, None),
        ]
        for path, status, body, kind in cases:
            with self.subTest(path):
                got, headers, content = self.get(path)
                self.assertEqual(got, status)
                if body is not None:
                    self.assertEqual(content, body)
                if kind is not None:
                    self.assertEqual(headers["Content-Type"], kind)
        got, headers, content = self.get("/", "HEAD")
        self.assertEqual((got, headers["Content-Length"], content), (200, "12", b""))
        self.assertEqual(self.get("/", "POST")[0], 405)
        self.assertEqual(self.ask("nonsense\r\n\r\n")[0], 400)

    def test_a_port_asked_for_and_one_that_is_taken(self):
        self.assertIsNotNone(self.port, self.line)
        with socket.socket() as probe:
            probe.bind(("127.0.0.1", 0))
            free = probe.getsockname()[1]
        with subprocess.Popen([CLI, "--serve", self.folder, "--port", str(free)], stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, stdin=subprocess.DEVNULL, text=True) as other:
            try:
                self.assertEqual(other.stdout.readline(),
                                 f"Serving {self.folder} at http://127.0.0.1:{free}/ (Ctrl-C ends)\n")
            finally:
                other.send_signal(signal.SIGINT)
                self.assertEqual(other.wait(timeout=30), 0)
        taken = run("--serve", self.folder, "--port", str(self.port))
        self.assertEqual((taken.returncode, taken.stdout), (2, ""))
        self.assertEqual(taken.stderr, f"ovix-cli: --serve 127.0.0.1:{self.port}: Address already in use\n")
        missing = run("--serve", os.path.join(self.tmp, "nothing"))
        self.assertEqual(missing.returncode, 2)
        self.assertIn("No such file or directory", missing.stderr)

    def test_only_on_this_machines_loopback_and_ends_on_ctrl_c(self):
        # Run last (the names sort after the other test's): it stops the server.
        self.assertIsNotNone(self.port, self.line)
        with open(f"/proc/{self.server.pid}/net/tcp") as f:
            listening = [line.split() for line in f.readlines()[1:] if line.split()[3] == "0A"]
        mine = [l for l in listening if int(l[1].split(":")[1], 16) == self.port]
        self.assertEqual([l[1].split(":")[0] for l in mine], ["0100007F"])
        # An idle connection, as browsers keep open, does not hold the end back.
        idle = socket.create_connection(("127.0.0.1", self.port), timeout=30)
        self.server.send_signal(signal.SIGINT)
        self.assertEqual(self.server.wait(timeout=30), 0)
        idle.close()
        self.assertEqual(self.server.stderr.read(), "")


if __name__ == "__main__":
    unittest.main()
