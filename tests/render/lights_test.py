#!/usr/bin/env python3
"""VRML97's lights in ovix-cli --render, each placement against view3dscene's picture of the same
file: a PointLight or SpotLight lights every shape within its radius wherever it stands (inside a
Transform, after the shape, in a PROTO body, in an Inline), a DirectionalLight all of its group;
on, intensity, ambientIntensity, attenuation, colour and radius (scaled with its Transform) count.
Usage: lights_test.py OVIX_CLI"""
import os
import sys
import tempfile

from browser_compare import Browser, finish, ours

CLI = sys.argv[1]

HEAD = "#VRML V2.0 utf8\nNavigationInfo { headlight FALSE }\nViewpoint { position 0 0 6 }\n"
BOX = "Shape { appearance Appearance { material Material { diffuseColor 1 1 1 } } geometry Box { } }\n"
# A white box's front face at z = 1, seen from z = 6, and one light: where it stands decides
# whether the face is lit. The face's centre is compared.
PLACEMENTS = {
    "in a Transform, before the shape": "Transform { translation 0 0 4 children PointLight { } }\n" + BOX,
    "in a Transform, after the shape": BOX + "Transform { translation 0 0 4 children PointLight { } }\n",
    "top level, after the shape": BOX + "PointLight { location 0 0 4 }\n",
    "top level, before the shape": "PointLight { location 0 0 4 }\n" + BOX,
    "SpotLight in a Transform, at the box": BOX + "Transform { translation 0 0 4 children SpotLight "
                                             "{ direction 0 0 -1 cutOffAngle 0.5 beamWidth 0.4 } }\n",
    "SpotLight aimed away": BOX + "Transform { translation 0 0 4 children SpotLight "
                                  "{ direction 0 1 0 cutOffAngle 0.3 beamWidth 0.2 } }\n",
    "DirectionalLight after its sibling": "Group { children [ " + BOX + "DirectionalLight { direction 0 0 -1 } ] }\n",
    "DirectionalLight in another group": "Group { children [ " + BOX + "] }\n"
                                         "Group { children DirectionalLight { direction 0 0 -1 } }\n",
    "in a PROTO body": "PROTO Lamp [ field SFVec3f at 0 0 0 ] { PointLight { location IS at } }\n" + BOX +
                       "Lamp { at 0 0 4 }\n",
    "in an Inline": BOX + "Transform { translation 0 0 4 children Inline { url \"lamp.wrl\" } }\n",
    "on FALSE": BOX + "PointLight { location 0 0 4 on FALSE }\n",
    "intensity 0.4": BOX + "PointLight { location 0 0 4 intensity 0.4 }\n",
    "radius short of the box": BOX + "PointLight { location 0 0 4 radius 2.5 }\n",
    "radius scaled to reach it": BOX + "Transform { scale 2 2 2 children PointLight { location 0 0 2 radius 1.6 } }\n",
    "attenuation": BOX + "PointLight { location 0 0 4 attenuation 0 0.5 0 }\n",
    "ambientIntensity from behind": BOX + "PointLight { location 0 0 -4 ambientIntensity 1 }\n",
    "colour": BOX + "PointLight { location 0 0 4 color 1 0.5 0 }\n",
}
# Coin shades between a face's corners, view3dscene at every pixel: the face's centre is a
# little brighter there. Unlit is 10, lit about 250.
TOLERANCE = 40


def main():
    work = tempfile.mkdtemp(prefix="ovix-lights-test-")
    failures = []
    with open(os.path.join(work, "lamp.wrl"), "w") as file:
        file.write("#VRML V2.0 utf8\nPointLight { location 0 0 0 }\n")
    size = (160, 120)  # view3dscene draws no smaller than 100 x 100
    with Browser(work) as browser:
        for index, (placement, body) in enumerate(PLACEMENTS.items()):
            scene = os.path.join(work, f"light{index}.wrl")
            with open(scene, "w") as file:
                file.write(HEAD + body)
            result, rows = ours(CLI, work, scene, scene + "-ours.png", size)
            if rows is None or result.stderr:
                failures.append(f"{placement}: status {result.returncode}, {result.stderr!r}")
                continue
            here = rows[size[1] // 2][size[0] // 2]
            there = browser.picture(scene, scene + "-view3dscene.png", size)[size[1] // 2][size[0] // 2]
            print(f"{placement}: centre {here} here, {there} in view3dscene")
            if max(abs(a - b) for a, b in zip(here, there)) > TOLERANCE:
                failures.append(f"{placement}: centre {here} here but {there} in view3dscene")
    finish(work, failures)


main()
