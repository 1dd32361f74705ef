"""The packages of the Windows build: each zip holds the two programs as built, the licence and
README.TXT; the 64-bit installer, run silently under wine64, installs them for all users with a
Start menu entry and an entry among the installed programs, the installed ovix-cli.exe runs, and
the uninstaller takes all of it away again.

package_under_wine.py WINDOWS_BUILD"""
import glob
import os
import sys
import zipfile

from wine_support import wait_for, wine_session

FILES = ["LICENSE.txt", "README.TXT", "ovix-cli.exe", "ovix.exe"]
UNINSTALL_KEY = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Ovix"


def check_zips(build, failures):
    for arch in ("x64", "x86"):
        zips = glob.glob(os.path.join(build, "packages", f"ovix-*-windows-{arch}.zip"))
        if len(zips) != 1:
            failures.append(f"expected one {arch} zip, found {zips}")
            continue
        with zipfile.ZipFile(zips[0]) as package:
            files = {os.path.basename(name): name for name in package.namelist() if not name.endswith("/")}
            if sorted(files) != FILES:
                failures.append(f"{zips[0]} holds {sorted(files)}, expected {FILES}")
                continue
            for program in ("ovix.exe", "ovix-cli.exe"):
                with open(os.path.join(build, arch, program), "rb") as built:
                    if package.read(files[program]) != built.read():
                        failures.append(f"{zips[0]}: {program} is not the {arch} build's")


def check_installer(build, failures):
    installers = glob.glob(os.path.join(build, "packages", "ovix-*-windows-x64-setup.exe"))
    if len(installers) != 1:
        failures.append(f"expected one installer, found {installers}")
        return
    with wine_session() as wine:
        drive = os.path.join(wine.env["WINEPREFIX"], "drive_c")
        folder = os.path.join(drive, "Program Files", "Ovix")
        link = os.path.join(drive, "ProgramData", "Microsoft", "Windows", "Start Menu", "Programs", "Ovix.lnk")
        status, _, err = wine.run(installers[0], ["/S"], timeout=300)
        if status != 0:
            failures.append(f"the installer ended with status {status}: {err[-300:]!r}")
            return
        installed = sorted(os.listdir(folder)) if os.path.isdir(folder) else []
        if installed != sorted(FILES + ["uninstall.exe"]):
            failures.append(f"installed {installed} in {folder}")
        if not os.path.isfile(link):
            failures.append("no Start menu entry for all users")
        if wine.run("reg", ["query", UNINSTALL_KEY])[0] != 0:
            failures.append("no entry among the installed programs")
        status, out, _ = wine.run(r"C:\Program Files\Ovix\ovix-cli.exe", ["0 0 10", "0 0 0", "0 1 0"])
        if (status, out) != (0, b"Viewpoint { position 0 0 10 orientation 1 0 0 0 }\n"):
            failures.append(f"the installed ovix-cli.exe printed {out!r} with status {status}")

        # The uninstaller copies itself away and goes on from there: its end is the folder's.
        status, _, _ = wine.run(r"C:\Program Files\Ovix\uninstall.exe", ["/S"], timeout=300)
        if status != 0:
            failures.append(f"the uninstaller ended with status {status}")
            return
        try:
            wait_for("the uninstaller to remove the folder", lambda: not os.path.exists(folder), deadline=120)
        except AssertionError as error:
            failures.append(f"{error}: {os.listdir(folder)} left")
        if os.path.exists(link):
            failures.append("the Start menu entry is left")
        if wine.run("reg", ["query", UNINSTALL_KEY])[0] == 0:
            failures.append("the entry among the installed programs is left")


def main():
    build = sys.argv[1]
    failures = []
    check_zips(build, failures)
    check_installer(build, failures)
    for failure in failures:
        print("FAIL:", failure)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
