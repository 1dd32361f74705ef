#!/usr/bin/env python3
"""VRML97's lights in ovix-cli --render, each placement against view3dscene's picture of the same
file: a PointLight or SpotLight lights every shape within its radius wherever it stands (inside a
Transform, after the shape, in a PROTO body, in an Inline, in an Inline's Inline, once), a
DirectionalLight all of its group; on, intensity, ambientIntensity, attenuation, colour and
radius (scaled with its Transform) count. The headlight is the scene's own NavigationInfo's, on
by default: an inlined file's NavigationInfo is not bound.
Usage: lights_test.py OVIX_CLI"""
import os
import sys
import tempfile

from browser_compare import Browser, finish, mean_difference, ours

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
    "in an Inline's Inline, dim": BOX + "Transform { translation 0 0 4 children Inline { url \"lamps.wrl\" } }\n",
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

# Scenes that Inline a file with a NavigationInfo of its own, each with no NavigationInfo or one
# that says otherwise: the whole picture is compared (on black: view3dscene's own is grey).
GARDEN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "examples", "tour-garden.wrl")
HEADLIGHTS = {
    "none here, off in the Inline": "Background { skyColor 0 0 0 }\nViewpoint { position 0 0 6 }\nInline { url \"dark.wrl\" }\n",
    "off here, on in the Inline": "Background { skyColor 0 0 0 }\nNavigationInfo { headlight FALSE }\nViewpoint { position 0 0 6 }\n"
                                  "Inline { url \"bright.wrl\" }\n",
    # The garden from above, beside a copy of it: this one file made the renderer crash.
    "the garden from above": "# The README's garden seen from its own Viewpoint, 10 above the lawn, looking down 34 "
                             "degrees.\nViewpoint { description \"Above the gate\" position 0 10 15 orientation -1 0 0 "
                             "0.5934 }\nInline { url \"tour-garden.wrl\" }\n",
}
# Mean absolute difference per channel over the picture: the box with the headlight wrong is 43.
MEAN_TOLERANCE = 12


def main():
    work = tempfile.mkdtemp(prefix="ovix-lights-test-")
    failures = []
    with open(os.path.join(work, "lamp.wrl"), "w") as file:
        file.write("#VRML V2.0 utf8\nPointLight { location 0 0 0 }\n")
    inlined = {"lamps.wrl": "Inline { url \"dim.wrl\" }\n", "dim.wrl": "PointLight { intensity 0.4 }\n",
               "dark.wrl": "NavigationInfo { headlight FALSE }\n" + BOX,
               "bright.wrl": "NavigationInfo { headlight TRUE }\n" + BOX}
    with open(GARDEN) as file:
        inlined["tour-garden.wrl"] = file.read().split("\n", 1)[1]
    for name, text in inlined.items():
        with open(os.path.join(work, name), "w") as file:
            file.write("#VRML V2.0 utf8\n" + text)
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
        for index, (what, body) in enumerate(HEADLIGHTS.items()):
            scene = os.path.join(work, f"headlight{index}.wrl")
            with open(scene, "w") as file:
                file.write("#VRML V2.0 utf8\n" + body)
            result, rows = ours(CLI, work, scene, scene + "-ours.png", size)
            if rows is None or result.stderr:
                failures.append(f"{what}: status {result.returncode}, {result.stderr!r}")
                continue
            difference = mean_difference(rows, browser.picture(scene, scene + "-view3dscene.png", size))
            print(f"{what}: mean difference {difference:.1f} from view3dscene")
            if difference > MEAN_TOLERANCE:
                failures.append(f"{what}: mean difference {difference:.1f} from view3dscene's picture")
    finish(work, failures)


main()
