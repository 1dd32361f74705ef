"""The Windows programs as built: 64-bit ones are PE32+ for x86-64, 32-bit ones PE32 for i386
(these are not run here: this kernel runs no 32-bit program), each with the subsystem it needs,
and static: they import from the system's own DLLs only, so that each runs as the one file.

check_programs.py WINDOWS_BUILD"""
import os
import re
import struct
import subprocess
import sys

# (folder, machine, optional header magic, objdump)
BUILDS = [("x64", 0x8664, 0x20B, "x86_64-w64-mingw32-objdump"), ("x86", 0x014C, 0x10B, "i686-w64-mingw32-objdump")]
# ovix.exe opens no console; ovix-cli.exe is a console program.
PROGRAMS = [("ovix.exe", 2), ("ovix-cli.exe", 3)]
# DLLs every Windows has; a C++ runtime (libstdc++-6, libgcc_s, libwinpthread-1) is not one.
SYSTEM_DLLS = {"kernel32.dll", "user32.dll", "gdi32.dll", "comctl32.dll", "msvcrt.dll", "advapi32.dll",
               "shell32.dll", "ole32.dll", "ntdll.dll"}


def pe_header(path):
    """(machine, optional header magic, subsystem) of a PE file."""
    with open(path, "rb") as program:
        data = program.read(4096)
    if data[:2] != b"MZ":
        raise ValueError("no MZ header")
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        raise ValueError("no PE signature")
    machine = struct.unpack_from("<H", data, pe + 4)[0]
    optional = pe + 24
    magic = struct.unpack_from("<H", data, optional)[0]
    subsystem = struct.unpack_from("<H", data, optional + 68)[0]
    return machine, magic, subsystem


def imported_dlls(objdump, path):
    """The DLLs the program imports from, or None when objdump cannot read it as its kind."""
    done = subprocess.run([objdump, "-p", path], capture_output=True, text=True)
    if done.returncode != 0:
        return None
    return {name.lower() for name in re.findall(r"DLL Name: (\S+)", done.stdout)}


def main():
    build = sys.argv[1]
    failures = []
    for folder, machine, magic, objdump in BUILDS:
        for name, subsystem in PROGRAMS:
            path = os.path.join(build, folder, name)
            try:
                header = pe_header(path)
            except (OSError, ValueError) as error:
                failures.append(f"{path}: {error}")
                continue
            if header != (machine, magic, subsystem):
                failures.append(f"{path}: machine, magic, subsystem {[hex(v) for v in header]}, expected "
                                f"{[hex(v) for v in (machine, magic, subsystem)]}")
            dlls = imported_dlls(objdump, path)
            if dlls is None:
                failures.append(f"{path}: {objdump} cannot read it")
                continue
            foreign = dlls - SYSTEM_DLLS
            if foreign:
                failures.append(f"{path} needs DLLs Windows does not have: {sorted(foreign)}")
    for failure in failures:
        print("FAIL:", failure)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
