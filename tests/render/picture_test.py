#!/usr/bin/env python3
"""What a scene looks like besides its lights, against view3dscene's picture of the same file:
PGM and PPM textures (plain and raw), the four kinds of texture on a see-through Box, X3D 4's
UnlitMaterial, PhysicalMaterial and the textures
that materials name, normals smoothed across a large face, Text seen from
behind, and Background's sky and ground colours at their angles, looked at level and from
above, and its six pictures on a cube about the viewer, looked at from three directions and
given through a PROTO's field.
Usage: picture_test.py OVIX_CLI"""
import os
import sys
import tempfile

from browser_compare import Browser, finish, mean_difference, ours

CLI = sys.argv[1]
SIZE = (160, 120)  # view3dscene draws no smaller than 100 x 100

TEXTURED = ("#VRML V2.0 utf8\nViewpoint { position 0 0 6 }\nShape { appearance Appearance { material Material "
            "{ diffuseColor 1 1 1 } texture ImageTexture { url \"%s\" } } geometry Box { } }\n")
TEXTURES = {
    "plain.ppm": b"P3\n# a comment\n2 2\n15\n15 0 0  15 0 0\n15 0 0 15 0 0\n",
    "raw.ppm": b"P6\n2 2\n255\n" + b"\x30\xc0\x50" * 4,
    "raw.pgm": b"P5\n2 2\n255\n" + b"\x80" * 4,
}
# Background's cube: each face its own colour, and each picture's top left quarter white and
# bottom left quarter dark, so that a face turned or mirrored shows.
FACES = {"front": (220, 40, 40), "back": (40, 200, 40), "left": (40, 40, 220), "right": (220, 220, 40),
         "top": (40, 220, 220), "bottom": (220, 40, 220)}
FACE_PICTURES = ({f"{face}.ppm": b"P6\n8 8\n255\n" + b"".join(
    bytes((255, 255, 255) if x < 4 and y < 4 else tuple(c // 4 for c in colour) if x < 4 else colour)
    for y in range(8) for x in range(8))
    for face, colour in FACES.items()})
CUBE = ("Background { skyColor 0.2 0.2 0.2 " + " ".join(f'{face}Url "{face}.ppm"' for face in FACES) + " }\n")
CUBE_POINTS = [(x / 10, y / 8) for x in range(1, 10) for y in range(1, 8)]
SKY = ("Background { skyColor [ 0 0 1, 0 1 0, 1 0 0 ] skyAngle [ 1.2, 1.8 ] "
       "groundColor [ 0.5 0.5 0, 1 1 0, 0 1 1 ] groundAngle [ 0.6, 1.2 ] }\n")
SCENES = {
    # name: (scene text, pixels compared as (x, y) fractions of the picture, tolerance)
    **{f"texture {name}": (TEXTURED % name, [(0.5, 0.5)], 40) for name in TEXTURES},
    "sky, looking level": ("#VRML V2.0 utf8\nViewpoint { position 0 0 6 }\n" + SKY,
                           [(0.5, y / 8) for y in range(1, 8)], 24),
    "sky and ground, looking down": ("#VRML V2.0 utf8\nViewpoint { position 0 0 6 orientation 1 0 0 -0.9 }\n"
                                     "Transform { rotation 0 1 0 0.5 children " + SKY + "}\n",
                                     [(x / 4, y / 8) for x in (1, 2, 3) for y in range(1, 8)], 24),
    # Normals smoothed across a cube's edges (creaseAngle): lit at every pixel, the middle of the
    # face seen is as bright as a face of its own; blended from its corners, a third darker.
    "smooth normals across a large face": ("#VRML V2.0 utf8\nViewpoint { position 0 0 4 }\nShape { appearance "
                                           "Appearance { material Material { diffuseColor 1 1 1 } } geometry "
                                           "IndexedFaceSet { creaseAngle 3 coord Coordinate { point [ -1 -1 1, "
                                           "1 -1 1, 1 1 1, -1 1 1, -1 -1 -1, 1 -1 -1, 1 1 -1, -1 1 -1 ] } "
                                           "coordIndex [ 0 1 2 3 -1, 5 4 7 6 -1, 1 5 6 2 -1, 4 0 3 7 -1, "
                                           "3 2 6 7 -1, 4 5 1 0 -1 ] } }\n",
                                           [(0.5, 0.5), (0.4, 0.45), (0.6, 0.55)], 24),
    # The viewer stands off the centre: the cube does not move with it.
    "background pictures, ahead and left": ("#VRML V2.0 utf8\nViewpoint { position 3 1 6 orientation 0 1 0 0.6 "
                                            "fieldOfView 1.2 }\n" + CUBE, CUBE_POINTS, 40),
    "background pictures, right and up": ("#VRML V2.0 utf8\nViewpoint { position 3 1 6 orientation 1 -0.6 -0.3 1.1 "
                                          "fieldOfView 1.2 }\n" + CUBE, CUBE_POINTS, 40),
    # A picture given through a PROTO's field (frontUrl IS front) is read for each instance.
    "background pictures through a PROTO's field": ("#VRML V2.0 utf8\nPROTO Sky [ field MFString front [ ] ] "
                                                    "{ Background { skyColor 0.2 0.2 0.2 frontUrl IS front } }\n"
                                                    "Viewpoint { position 0 0 6 }\nSky { front \"front.ppm\" }\n",
                                                    CUBE_POINTS, 40),
    "background pictures, turned, down and back": ("#VRML V2.0 utf8\nViewpoint { position -2 0 1 orientation "
                                                   "1 0.3 0 -1.2 fieldOfView 1.2 }\n"
                                                   "Transform { rotation 0 1 0 2.5 translation 5 0 0 children "
                                                   + CUBE + "}\n", CUBE_POINTS, 40),
}

# X3D 4's materials on a sphere and a box under the headlight, on black, the whole picture
# compared by its mean absolute difference per channel. PhysicalMaterial drawn as a Material of
# its base colour differed from view3dscene by 4 to 14 on a sphere; as drawn now, by 2 to 4.
X3D4 = ("<X3D version='4.0'><Scene><Viewpoint position='0 0 5'/><Background skyColor='0 0 0'/>"
        "<Transform translation='-1.2 0 0'><Shape><Appearance>%s</Appearance><Sphere/></Shape></Transform>"
        "<Transform translation='1.2 0 0'><Shape><Appearance>%s</Appearance><Box size='1.6 1.6 1.6'/></Shape>"
        "</Transform></Scene></X3D>\n")
MATERIALS = {
    "UnlitMaterial, and one with its texture": (
        "<UnlitMaterial emissiveColor='0.2 0.6 0.3'/>",
        "<UnlitMaterial><ImageTexture containerField='emissiveTexture' url='\"raw.ppm\"'/></UnlitMaterial>"),
    "PhysicalMaterial, a rough dielectric and a rough metal": (
        "<PhysicalMaterial baseColor='0.8 0.3 0.2' metallic='0' roughness='0.8'/>",
        "<PhysicalMaterial baseColor='0.2 0.5 0.9' roughness='0.9'/>"),
    "PhysicalMaterial's baseTexture, Material's diffuseTexture": (
        "<PhysicalMaterial metallic='0'><ImageTexture containerField='baseTexture' url='\"raw.ppm\"'/>"
        "</PhysicalMaterial>",
        "<Material><ImageTexture containerField='diffuseTexture' url='\"plain.ppm\"'/></Material>"),
}
# VRML97's four texture kinds (intensity, intensity and alpha, RGB, RGBA) on an orange Material
# and on none, on a Box (solid: its back faces are never drawn) before a green wall, whole
# pictures compared as above. An RGB texture is multiplied by the diffuse colour, as view3dscene
# does (VRML97 would have it replace it). With the box's back faces drawn, the see-through ones
# differed by 3.6 to 8.8.
TEXTURE_KINDS = {"intensity": "1 0x80", "intensity and alpha": "2 0x80C0", "RGB": "3 0x3080F0",
                 "RGBA": "4 0x3080F080"}
TEXTURE_KIND_SCENE = ("#VRML V2.0 utf8\nViewpoint { position 0 0 6 }\nBackground { skyColor 0 0 0 }\n"
                      "Transform { translation 0 0 -3 children Shape { appearance Appearance { material Material "
                      "{ diffuseColor 0 0 0 emissiveColor 0 0.8 0 } } geometry Box { size 8 8 0.1 } } }\n"
                      "Shape { appearance Appearance { %s texture PixelTexture { image 2 1 %s } } "
                      "geometry Box { size 2 2 2 } }\n")
WHOLE_PICTURES = {
    **{what: (".x3d", X3D4 % (left, right), 5) for what, (left, right) in MATERIALS.items()},
    **{f"{kind} texture{on}": (".wrl", TEXTURE_KIND_SCENE % (material, pixels + " " + pixels.split()[1]), 2)
       for kind, pixels in TEXTURE_KINDS.items()
       for on, material in ((" on a Material", "material Material { diffuseColor 1 0.5 0 }"), (" alone", ""))},
}


def brightest(rows):
    return max(sum(p) / 3 for row in rows for p in row)


def main():
    work = tempfile.mkdtemp(prefix="ovix-picture-test-")
    failures = []
    for name, data in {**TEXTURES, **FACE_PICTURES}.items():
        with open(os.path.join(work, name), "wb") as file:
            file.write(data)
    with Browser(work) as browser:
        for index, (what, (text, points, tolerance)) in enumerate(SCENES.items()):
            scene = os.path.join(work, f"scene{index}.wrl")
            with open(scene, "w") as file:
                file.write(text)
            result, rows = ours(CLI, work, scene, scene + "-ours.png", SIZE)
            if rows is None or result.stderr:
                failures.append(f"{what}: status {result.returncode}, {result.stderr!r}")
                continue
            theirs = browser.picture(scene, scene + "-view3dscene.png", SIZE)
            for fx, fy in points:
                x, y = int(fx * SIZE[0]), int(fy * SIZE[1])
                here, there = rows[y][x], theirs[y][x]
                if max(abs(a - b) for a, b in zip(here, there)) > tolerance:
                    failures.append(f"{what}: pixel {x},{y} is {here} here but {there} in view3dscene")
            print(f"{what}: centre {rows[SIZE[1] // 2][SIZE[0] // 2]} here, "
                  f"{theirs[SIZE[1] // 2][SIZE[0] // 2]} in view3dscene")
        for index, (what, (suffix, text, tolerance)) in enumerate(WHOLE_PICTURES.items()):
            scene = os.path.join(work, f"whole{index}{suffix}")
            with open(scene, "w") as file:
                file.write(text)
            result, rows = ours(CLI, work, scene, scene + "-ours.png", SIZE)
            if rows is None or result.stderr:
                failures.append(f"{what}: status {result.returncode}, {result.stderr!r}")
                continue
            difference = mean_difference(rows, browser.picture(scene, scene + "-view3dscene.png", SIZE))
            print(f"{what}: mean difference {difference:.1f} from view3dscene")
            if difference > tolerance:
                failures.append(f"{what}: mean difference {difference:.1f} from view3dscene's picture")
        # Text from behind is lit as from the front: its strokes are as bright as view3dscene's.
        scene = os.path.join(work, "text.wrl")
        with open(scene, "w") as file:
            file.write("#VRML V2.0 utf8\nViewpoint { position 0 0 -6 orientation 0 1 0 3.14159 }\n"
                       "Shape { appearance Appearance { material Material { diffuseColor 1 1 1 } } "
                       "geometry Text { string \"MMMM\" fontStyle FontStyle { size 2 justify \"MIDDLE\" } } }\n")
        result, rows = ours(CLI, work, scene, scene + "-ours.png", SIZE)
        if rows is None or result.stderr:
            failures.append(f"text from behind: status {result.returncode}, {result.stderr!r}")
        else:
            here, there = brightest(rows), brightest(browser.picture(scene, scene + "-view3dscene.png", SIZE))
            print(f"text from behind: brightest stroke {here:.0f} here, {there:.0f} in view3dscene")
            if abs(here - there) > 40:
                failures.append(f"text from behind: brightest stroke {here:.0f} here but {there:.0f} in view3dscene")
    finish(work, failures)


main()
