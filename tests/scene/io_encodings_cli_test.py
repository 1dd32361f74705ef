#!/usr/bin/env python3
"""ovix-cli on X3D XML in UTF-16 (each byte order, with its mark and without): listed with a
non-ASCII description (and one beyond the BMP) read right; aimed in place, on standard output
and added to, with only the Viewpoint's own bytes changed, the byte order kept, and xmllint
accepting the result; drawn by --render as its UTF-8 twin is. A Latin-1 Text string is drawn as
the same string in UTF-8, not as its bytes taken for UTF-8.
Usage: io_encodings_cli_test.py OVIX_CLI"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

# The sanitizers' build has no renderer: its pictures are drawn in the other build.
NO_RENDERER = os.environ.get("OVIX_TEST_NO_RENDERER") == "1"

CLI = sys.argv[1]
CAMERA = ["1 2 3", "0 0 0", "0 1 0"]
HEAD = '<?xml version="1.0" encoding="UTF-16"?>\r\n<X3D profile="Interchange" version="3.3"><Scene>\r\n'
VIEWPOINT = '<Viewpoint DEF="A" description="Caf\u00e9 \U0001F600" position="0 0 10"/>\r\n'
TAIL = '<Shape><Appearance><Material diffuseColor="1 0 0"/></Appearance><Box/></Shape>\r\n</Scene></X3D>\r\n'
TEXT = HEAD + VIEWPOINT + TAIL
# codec, byte order mark
ORDERS = [("utf-16-le", b"\xff\xfe"), ("utf-16-be", b"\xfe\xff"), ("utf-16-le", b""), ("utf-16-be", b"")]


def run(*args):
    r = subprocess.run([CLI, *args], capture_output=True, stdin=subprocess.DEVNULL, timeout=120,
                       env={k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")})
    return r.returncode, r.stdout, r.stderr.decode("utf-8", "replace")


def read(path):
    with open(path, "rb") as f:
        return f.read()


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


class XmlEncodings(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="ovix-encodings-")

    def tearDown(self):
        shutil.rmtree(self.tmp, ignore_errors=True)

    def each(self):
        for codec, bom in ORDERS:
            with self.subTest(codec=codec, bom=bool(bom)):
                path = os.path.join(self.tmp, "s.x3d")
                write(path, bom + TEXT.encode(codec))
                yield path, codec, bom

    def assertValidXml(self, path):
        r = subprocess.run(["xmllint", "--noout", path], capture_output=True, text=True)
        self.assertEqual(r.returncode, 0, r.stderr)

    def assertOnlyViewpointChanged(self, data, codec, bom, text):
        """data is bom + text in codec, and text differs from TEXT only inside the Viewpoint's tag."""
        self.assertTrue(data.startswith(bom))
        self.assertEqual(data[len(bom):].decode(codec).encode(codec), data[len(bom):])
        self.assertEqual(data[len(bom):].decode(codec), text)
        self.assertTrue(text.startswith(HEAD + '<Viewpoint DEF="A" ') and text.endswith("/>\r\n" + TAIL), text)

    def test_listed_with_its_description(self):
        for path, _, _ in self.each():
            status, out, err = run("--scene", path, "--json")
            self.assertEqual(status, 0, err)
            self.assertEqual(json.loads(out.decode().splitlines()[0])["description"], "Caf\u00e9 \U0001F600")

    def test_aimed_in_place_and_on_standard_output_alike(self):
        for path, codec, bom in self.each():
            status, streamed, err = run("--scene", path, "--viewpoint", "A", *CAMERA, "--description", "T\u00e9st \U0001D11E")
            self.assertEqual(status, 0, err)
            status, _, err = run("--scene", path, "--viewpoint", "A", "--in-place", *CAMERA,
                                 "--description", "T\u00e9st \U0001D11E")
            self.assertEqual(status, 0, err)
            data = read(path)
            self.assertEqual(streamed, data)
            text = data[len(bom):].decode(codec)
            self.assertIn('description="T\u00e9st \U0001D11E" position="1 2 3" orientation=', text)
            self.assertOnlyViewpointChanged(data, codec, bom, text)
            self.assertValidXml(path)
            status, out, err = run("--scene", path)
            self.assertEqual(status, 0, err)
            self.assertIn('"T\u00e9st \U0001D11E"', out.decode())
            self.assertEqual(sorted(os.listdir(self.tmp)), ["s.x3d"])

    def test_added_viewpoint_keeps_the_rest(self):
        for path, codec, bom in self.each():
            status, _, err = run("--scene", path, "--add", "--in-place", *CAMERA, "--description", "Neu \u00df")
            self.assertEqual(status, 0, err)
            data = read(path)
            self.assertTrue(data.startswith(bom))
            text = data[len(bom):].decode(codec)
            self.assertTrue(text.startswith(HEAD + VIEWPOINT) and text.endswith(TAIL), text)
            self.assertIn("description='Neu \u00df'", text)
            self.assertValidXml(path)
            status, out, err = run("--scene", path)
            self.assertEqual(status, 0, err)
            self.assertIn("2 Viewpoint", out.decode())

    def test_text_that_is_not_utf16_is_one_line(self):
        path = os.path.join(self.tmp, "s.x3d")
        write(path, b"\xff\xfe" + HEAD.encode("utf-16-le") + b"\x3d\xd8a\x00" + TAIL.encode("utf-16-le"))
        before = read(path)
        status, out, err = run("--scene", path, "--viewpoint", "1", "--in-place", *CAMERA)
        self.assertEqual(status, 1)
        self.assertEqual(out, b"")
        self.assertEqual(len(err.splitlines()), 1, err)
        self.assertIn("unpaired UTF-16 surrogate (U+D83D)", err)
        self.assertEqual(read(path), before)

    @unittest.skipIf(NO_RENDERER, "built without the renderer")
    def test_rendered_as_its_utf8_twin(self):
        twin = os.path.join(self.tmp, "twin.x3d")
        write(twin, TEXT.replace('encoding="UTF-16"', 'encoding="UTF-8"').encode())
        status, _, err = run("--scene", twin, "--viewpoint", "A", "--render", os.path.join(self.tmp, "twin.png"),
                             "--size", "64x48")
        self.assertEqual(status, 0, err)
        expected = read(os.path.join(self.tmp, "twin.png"))
        for path, _, _ in self.each():
            picture = os.path.join(self.tmp, "s.png")
            status, _, err = run("--scene", path, "--viewpoint", "A", "--render", picture, "--size", "64x48")
            self.assertEqual(status, 0, err)
            self.assertEqual(err, "")
            self.assertEqual(read(picture), expected)
            os.unlink(picture)

    @unittest.skipIf(NO_RENDERER, "built without the renderer")
    def test_latin1_text_drawn_as_its_utf8_twin(self):
        def picture(name, encoding, text):
            path = os.path.join(self.tmp, name + ".x3d")
            write(path, (f'<?xml version="1.0" encoding="{encoding}"?>\n<X3D><Scene><Viewpoint DEF="A" position="0 0 6"/>'
                         '<Shape><Appearance><Material emissiveColor="1 1 1"/></Appearance>'
                         f"<Text string='\"{text}\"'/></Shape></Scene></X3D>\n").encode(encoding))
            png = os.path.join(self.tmp, name + ".png")
            status, _, err = run("--scene", path, "--viewpoint", "A", "--render", png, "--size", "160x120")
            self.assertEqual(status, 0, err)
            return read(png)

        latin1 = picture("latin1", "iso-8859-1", "\u00c9t\u00e9 caf\u00e9")
        self.assertEqual(latin1, picture("utf8", "utf-8", "\u00c9t\u00e9 caf\u00e9"))
        misread = "\u00c9t\u00e9 caf\u00e9".encode("utf-8").decode("latin-1")
        self.assertNotEqual(latin1, picture("misread", "utf-8", misread))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
