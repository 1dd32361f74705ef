"""ovix.exe under wine64, in an Xvfb with openbox of the test's own, driven by real keys and
clicks: Position has the focus at the start; typed triples and Enter update the Result as the
Linux ovix-cli computes it; a tooltip that has shown leaves the keyboard with the dialog; Copy
puts the line on the X11 clipboard; Alt+A opens About with its texts; the system menu's About
entry (with wine drawing the frame) opens it too; F1 opens Help; F3 says that the Preview is the Linux build's;
Escape ends the program.

window_under_wine.py OVIX_EXE WINDOW_TEXTS_EXE LINUX_CLI [SCREENSHOT_FOLDER]"""
import os
import subprocess
import sys

from wine_support import desktop, wait_for, wine_session

IDC_POSITION, IDC_TARGET, IDC_UP, IDC_RESULT, IDC_UPDATE, IDC_COPY = 1000, 1001, 1002, 1003, 1006, 1008

ABOUT_TEXTS = ["Ovix v1.0", "VRML View Rotation Calculator", "(C) 2026 Ovix developers", "See README.TXT", "OK"]


class Window:
    """What window_texts reads of a window: the focused control and each control's class, place
    and text."""

    def __init__(self, output):
        lines = output.decode("utf-8").splitlines()
        self.focus = int(lines[0].split("\t")[1])
        self.controls = []
        for line in lines[1:]:
            ident, cls, left, top, right, bottom, text = line.split("\t", 6)
            self.controls.append((int(ident), cls, (int(left), int(top), int(right), int(bottom)), text))

    def text(self, ident):
        return next(text for i, _, _, text in self.controls if i == ident)

    def centre(self, ident):
        left, top, right, bottom = next(place for i, _, place, _ in self.controls if i == ident)
        return (left + right) // 2, (top + bottom) // 2

    def texts(self):
        return [text for _, _, _, text in self.controls]


class Session:
    def __init__(self, wine, texts_exe):
        self.wine = wine
        self.texts_exe = texts_exe

    def xdotool(self, *args):
        return subprocess.run(["xdotool", *args], env=self.wine.env, capture_output=True, timeout=60,
                              check=True).stdout.decode().split()

    def window(self, title):
        """The window of that caption, or None when there is none."""
        status, out, _ = self.wine.run(self.texts_exe, [title], timeout=60)
        return Window(out) if status == 0 else None

    def wait_window(self, title, test=lambda window: True, what=None):
        return wait_for(what or f"the window {title!r}",
                        lambda: (lambda w: w if w is not None and test(w) else None)(self.window(title)))

    def wait_gone(self, title):
        wait_for(f"the window {title!r} to close", lambda: self.window(title) is None)

    def x_window(self, title):
        """The X window of that caption, once it is mapped."""
        return self.xdotool("search", "--sync", "--onlyvisible", "--name", f"^{title}$")[0]

    def clipboard(self):
        done = subprocess.run(["xclip", "-o", "-selection", "clipboard"], env=self.wine.env, capture_output=True,
                              timeout=30)
        return done.stdout.decode() if done.returncode == 0 else ""

    def count(self, window_class):
        """How many windows of that class are on the screen."""
        return int(self.wine.run(self.texts_exe, ["--count", window_class])[1])


def expected_line(cli, position, target, up):
    return subprocess.run([cli, position, target, up], capture_output=True, check=True,
                          timeout=60).stdout.decode().rstrip("\n")


def screenshot(env, folder, name, x_window):
    """The X window, frame and all (wine draws it), into folder when one is given."""
    if folder:
        os.makedirs(folder, exist_ok=True)
        subprocess.run(["import", "-window", x_window, os.path.join(folder, name)], env=env, check=True, timeout=60)


def main():
    ovix, texts_exe, cli = sys.argv[1:4]
    shots = sys.argv[4] if len(sys.argv) > 4 else None
    with desktop() as display, wine_session(display) as wine:
        # Wine draws the frame and its system menu itself, as Windows does.
        wine.run("reg", ["add", r"HKCU\Software\Wine\X11 Driver", "/v", "Decorated", "/t", "REG_SZ", "/d", "N",
                         "/f"])
        s = Session(wine, texts_exe)
        program = wine.start(ovix)
        try:
            run(s, cli, shots)
            program.wait(timeout=60)
        finally:
            if program.poll() is None:
                program.kill()
                program.wait()
    print("PASS")


def run(s, cli, shots):
    main_window = s.x_window("Ovix")
    s.xdotool("windowactivate", "--sync", main_window)
    start = s.wait_window("Ovix")
    assert start.focus == IDC_POSITION, f"the focus is on control {start.focus}, not on Position"

    # Typed triples replace the selected texts; Enter presses Update, the default button.
    cameras = [("1 2 3", "4 5 6", "0 0 1"), ("-2.5 7 0.125", "0 0 0", "0 1 0")]
    for position, target, up in cameras:
        line = expected_line(cli, position, target, up)
        s.xdotool("windowactivate", "--sync", main_window)
        for text in (position, target, up):
            s.xdotool("type", "--delay", "15", "--", text)
            s.xdotool("key", "Tab")
        s.xdotool("key", "Return")
        s.wait_window("Ovix", lambda w: w.text(IDC_RESULT).replace("\\n", "") == line,
                      f"the Result {line!r} after Enter")
        # Back to Position for the next camera: Shift+Tab past Result and Up, Target.
        s.xdotool("key", "shift+Tab", "shift+Tab", "shift+Tab", "shift+Tab")
        s.wait_window("Ovix", lambda w: w.focus == IDC_POSITION, "the focus back on Position")
    screenshot(s.wine.env, shots, "windows-ovix.png", main_window)

    # A tooltip that has shown must leave the keyboard with the dialog: Escape still reaches it
    # later, and typing goes on into the box that has the focus.
    window = s.window("Ovix")
    x, y = window.centre(IDC_UPDATE)
    s.xdotool("mousemove", str(x), str(y))
    wait_for("the Update button's tooltip", lambda: s.count("tooltips_class32") > 0)
    s.xdotool("mousemove", "1", "590")
    s.xdotool("type", "--delay", "15", "--", "9 9 9")
    s.wait_window("Ovix", lambda w: w.text(IDC_POSITION) == "9 9 9", "typing after the tooltip to reach Position")

    # Copy, clicked: the line the Result box shows goes to the clipboard.
    line = expected_line(cli, *cameras[-1])
    x, y = window.centre(IDC_COPY)
    s.xdotool("mousemove", str(x), str(y), "click", "1")
    wait_for(f"the clipboard to hold {line!r}", lambda: s.clipboard() == line)

    # Alt+A: About, with its texts; Escape closes it.
    s.xdotool("windowactivate", "--sync", main_window)
    s.xdotool("key", "alt+a")
    about = s.wait_window("About Ovix")
    missing = [text for text in ABOUT_TEXTS if text not in about.texts()]
    assert not missing, f"About lacks {missing}: {about.texts()}"
    screenshot(s.wine.env, shots, "windows-about.png", s.x_window("About Ovix"))
    s.xdotool("key", "Escape")
    s.wait_gone("About Ovix")

    # The system menu, from the icon of the caption wine draws: its last entry is About.
    s.xdotool("windowactivate", "--sync", main_window)
    geometry = dict(item.split("=") for item in s.xdotool("getwindowgeometry", "--shell", main_window))
    s.xdotool("mousemove", str(int(geometry["X"]) + 9), str(int(geometry["Y"]) + 10), "click", "1")
    wait_for("the system menu", lambda: s.count("#32768") > 0)
    s.xdotool("key", "Up", "Return")
    about = s.wait_window("About Ovix")
    assert "VRML View Rotation Calculator" in about.texts(), about.texts()
    s.x_window("About Ovix")
    s.xdotool("key", "Escape")
    s.wait_gone("About Ovix")

    # F1 is the Help command, which presses the dialog's Help button.
    s.xdotool("windowactivate", "--sync", main_window)
    s.xdotool("key", "F1")
    help_box = s.wait_window("Ovix Help")
    assert "Viewpoint node." in help_box.texts(), help_box.texts()
    s.x_window("Ovix Help")
    s.xdotool("key", "Escape")
    s.wait_gone("Ovix Help")

    # F3: the Preview is the Linux build's, in one line; Escape closes the box.
    s.xdotool("windowactivate", "--sync", main_window)
    s.xdotool("key", "F3")
    s.wait_window("Ovix", lambda w: "The Preview is part of the Linux build of Ovix." in w.texts(),
                        "the Preview's one line")
    s.xdotool("key", "Escape")
    s.wait_window("Ovix", lambda w: IDC_POSITION in [i for i, _, _, _ in w.controls], "the calculator again")

    # Escape ends the calculator.
    s.xdotool("windowactivate", "--sync", main_window)
    s.xdotool("key", "Escape")
    s.wait_gone("Ovix")


if __name__ == "__main__":
    main()
