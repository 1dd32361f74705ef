"""ovix-cli.exe under wine64 gives the Linux build's bytes: the camera table and many random
cameras in one --batch process for each set of options, then a sample of single cases one process
each; and what the Windows build leaves out says so in one line.

cli_under_wine.py LINUX_CLI WINDOWS_CLI CAMERAS_TSV"""
import random
import subprocess
import sys

from wine_support import wine_session

# Each batch with these options, through both programs.
BATCH_OPTIONS = [
    [],
    ["--digits", "6"],
    ["--x3d", "--fov", "0.9", "--digits", "3"],
    ["--verbose", "--strict"],
]

# Single cases, one process each: the answers, the messages and the status must be the same.
SINGLE_CASES = [
    ["--help"],
    ["--version"],
    ["0 0 10", "0 0 0", "0 1 0"],
    ["--verbose", "1,2,3", "4 5 6", "0 0 1"],
    ["--x3d", "--description", "Front door", "-5 1.5 2", "0 0 0", "0 1 0"],
    ["--digits", "9", "1e-3 2 3", "-4 5 6e2", "0 0 1"],
    ["--inverse", "0 1 0 1.5707963"],
    ["1 2", "0 0 0", ""],          # inputs without three numbers: cleared, reported, status 1
    ["5 5 5", "5 5 5", "0 1 0"],   # position equals target: a warning
    ["--strict", "0 0 10", "0 0 0", "0 0 5"],
    ["--frobnicate"],
    ["--digits", "x", "0 0 1", "0 0 0", "0 1 0"],
]

# What the Windows build leaves out, and the word its one line names it by.
LEFT_OUT = [
    (["--scene", "house.wrl"], "scene files"),
    (["--render", "pic.png", "0 0 10", "0 0 0", "0 1 0"], "pictures"),
]


def camera_table(path):
    lines = []
    with open(path, encoding="utf-8") as table:
        for row in table:
            if row.startswith("#") or not row.strip():
                continue
            lines.append(" ".join(row.rstrip("\n").split("\t")[:3]))
    return lines


def random_cameras(count):
    """Ordinary cameras in many scales and signs; seeded, so that a failure comes back."""
    rng = random.Random(35)
    lines = []
    for _ in range(count):
        scale = 10 ** rng.randint(-3, 4)
        numbers = [f"{rng.uniform(-1, 1) * scale:.{rng.randint(1, 7)}f}" for _ in range(9)]
        lines.append(" ".join(numbers))
    return lines


def linux(cli, args, stdin=b""):
    done = subprocess.run([cli, *args], input=stdin, capture_output=True, timeout=120)
    return done.returncode, done.stdout, done.stderr


def first_difference(a, b):
    # Split at LF only, so that a CR the other build lacks shows.
    for number, (x, y) in enumerate(zip(a.split(b"\n"), b.split(b"\n")), 1):
        if x != y:
            return f"line {number}: Linux {x!r}, Windows {y!r}"
    return "Linux %d lines, Windows %d" % (a.count(b"\n"), b.count(b"\n"))


def compare(failures, what, expected, got):
    names = ("status", "standard output", "standard error")
    for name, e, g in zip(names, expected, got):
        if e != g:
            detail = first_difference(e, g) if isinstance(e, bytes) else f"Linux {e}, Windows {g}"
            failures.append(f"{what}: {name} differs: {detail}")


def main():
    linux_cli, windows_cli, cameras = sys.argv[1:4]
    failures = []
    batch = ("\n".join(camera_table(cameras) + random_cameras(5000)) + "\n").encode()
    with wine_session() as wine:
        for options in BATCH_OPTIONS:
            args = [*options, "--batch"]
            compare(failures, f"ovix-cli {' '.join(args)}", linux(linux_cli, args, batch),
                    wine.run(windows_cli, args, batch))
        # The orientations back to directions, from the Linux build's precise answers.
        status, precise, _ = linux(linux_cli, ["--digits", "6", "--batch"], batch)
        orientations = b"\n".join(line.split(b" orientation ")[1].rstrip(b" }")
                                  for line in precise.splitlines() if b" orientation " in line) + b"\n"
        compare(failures, "ovix-cli --inverse --batch", linux(linux_cli, ["--inverse", "--batch"], orientations),
                wine.run(windows_cli, ["--inverse", "--batch"], orientations))

        for args in SINGLE_CASES:
            compare(failures, f"ovix-cli {args}", linux(linux_cli, args), wine.run(windows_cli, args))

        for args, what in LEFT_OUT:
            status, out, err = wine.run(windows_cli, args)
            lines = err.decode(errors="replace").splitlines()
            if status != 2 or out or len(lines) != 1 or what not in lines[0] or "Linux build" not in lines[0]:
                failures.append(f"ovix-cli {args}: expected status 2 and one line on {what}, got {status}, "
                                f"{out!r}, {lines}")

    for failure in failures:
        print("FAIL:", failure)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
