"""What the tests of the Windows programs share: a wine session of the test's own (a fresh prefix in
its own folder, 64-bit wine only, nothing asking for Mono or Gecko, its wineserver ended when the
test ends), and an Xvfb with openbox of its own for the window."""
import contextlib
import os
import shutil
import subprocess
import sys
import tempfile
import time

# Debian's wine64 package puts its loader here; a /usr/bin/wine64 comes only with the wine package.
WINE_LOADERS = ("wine64", "/usr/lib/wine/wine64")
WINESERVERS = ("wineserver64", "/usr/lib/wine/wineserver64", "wineserver")
MARLETT = "/usr/share/wine/fonts/marlett.ttf"  # Debian package fonts-wine

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "browser"))
from browser_support import start_xvfb as start_browser_xvfb  # noqa: E402


def find_tool(candidates, package):
    for candidate in candidates:
        path = shutil.which(candidate)
        if path is not None:
            return path
    sys.exit(f"{candidates[0]} is missing (Debian package {package})")


class WineSession:
    """A wine prefix made for this run in folder, and the calls that run programs in it."""

    def __init__(self, folder, display=None):
        self.wine = find_tool(WINE_LOADERS, "wine64")
        self.wineserver = find_tool(WINESERVERS, "wine64")
        self.env = dict(os.environ, WINEPREFIX=os.path.join(folder, "prefix"), WINEDLLOVERRIDES="mscoree,mshtml=",
                        WINEDEBUG="-all", WINEARCH="win64", HOME=folder)
        self.env.pop("WAYLAND_DISPLAY", None)
        if display is not None:
            self.env["DISPLAY"] = display
        else:
            self.env.pop("DISPLAY", None)

    def begin(self):
        """Makes the prefix, with a wineserver that stays until end(). Started here, with no
        pipe of ours, it and wine's own services hold none of a test's pipes open, which would
        keep each run's output from ending until they leave."""
        os.makedirs(self.env["WINEPREFIX"], exist_ok=True)  # where the wineserver keeps its socket
        quiet = dict(stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=self.env)
        subprocess.run([self.wineserver, "-p"], timeout=60, check=True, **quiet)
        subprocess.run([self.wine, "wineboot", "--init"], timeout=300, check=True, **quiet)
        # Started by its loader's own path, wine does not find its data folder, whose Marlett
        # draws the boxes of the caption it draws; the prefix's font folder has it then.
        fonts = os.path.join(self.env["WINEPREFIX"], "drive_c", "windows", "Fonts")
        if os.path.isfile(MARLETT) and os.path.isdir(fonts):
            shutil.copy(MARLETT, fonts)

    def run(self, program, args=(), stdin=b"", timeout=120):
        """Runs a Windows program to its end: (status, standard output, standard error) as bytes."""
        done = subprocess.run([self.wine, program, *args], input=stdin, capture_output=True, env=self.env,
                              timeout=timeout)
        return done.returncode, done.stdout, done.stderr

    def start(self, program, args=()):
        return subprocess.Popen([self.wine, program, *args], env=self.env, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)

    def end(self):
        """Ends the session's wineserver and every program still running in it."""
        subprocess.run([self.wineserver, "-k"], env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       timeout=60)


@contextlib.contextmanager
def wine_session(display=None):
    """A WineSession in a temporary folder of its own, ended and removed after the with block."""
    folder = tempfile.mkdtemp(prefix="ovix-wine-")
    session = WineSession(folder, display)
    try:
        session.begin()
        yield session
    finally:
        session.end()
        shutil.rmtree(folder, ignore_errors=True)


def wait_for(what, check, deadline=60):
    """Asks check until it gives a true value, which it returns; fails the test at the deadline.
    Each question is a process that answers at once: this waits for the answer, not for a time."""
    end = time.monotonic() + deadline
    while True:
        value = check()
        if value:
            return value
        if time.monotonic() > end:
            raise AssertionError(f"timed out waiting for {what}")
        time.sleep(0.05)


@contextlib.contextmanager
def desktop():
    """An Xvfb with openbox of this run's own, for the with block: its DISPLAY. Keys reach a wine
    window only where a window manager gives it the focus."""
    for tool, package in (("Xvfb", "xvfb"), ("openbox", "openbox"), ("xdotool", "xdotool"), ("xclip", "xclip"),
                          ("xprop", "x11-utils")):
        if shutil.which(tool) is None:
            sys.exit(f"{tool} is missing (Debian package {package})")
    server, display = start_browser_xvfb("800x600x24")
    home = tempfile.mkdtemp(prefix="ovix-openbox-")
    env = dict(os.environ, DISPLAY=display, XDG_CONFIG_HOME=home, XDG_CACHE_HOME=home, HOME=home)
    env.pop("WAYLAND_DISPLAY", None)
    manager = subprocess.Popen(["openbox"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        # openbox is ready once it has named itself on the root window.
        wait_for("openbox", lambda: b"window id" in subprocess.run(
            ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=env, capture_output=True).stdout)
        yield display
    finally:
        manager.terminate()
        manager.wait()
        server.terminate()
        server.wait()
        os.close(server.display_pipe)
        shutil.rmtree(home, ignore_errors=True)
