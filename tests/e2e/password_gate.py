#!/usr/bin/python3
"""The password gate from end to end: the real program on its own X server,
driven through the keyboard and the mouse as a person would drive it.

    password_gate.py PROGRAM DUMP_PICTURE

PROGRAM is the built program; DUMP_PICTURE writes the picture that the program
carries, so that the picture window's pixels can be compared with it.

There is no window manager: every top-level window is a direct child of the
root window, its geometry is its client area, and closing a window through its
close box is the WM_DELETE_WINDOW message that a window manager would send.
On a failure the screen is saved as password_gate-failure.png in the working
directory.
"""

import os
import struct
import subprocess
import sys
import tempfile
import time
import zlib

try:
    from Xlib import X, Xatom, display, error
    from Xlib.protocol import event
except ImportError:
    sys.exit("password_gate.py needs python3-xlib (apt-get install python3-xlib)")

# The build's setting, handed over by ctest; the program itself never sees it.
PASSWORD = os.environ["ZUDEZUZ_PASSWORD"]
# The right one but for the case of its first letter that has cases (or with a letter more).
WRONG_PASSWORD = next((PASSWORD[:i] + c.swapcase() + PASSWORD[i + 1:]
                       for i, c in enumerate(PASSWORD) if c.swapcase() != c), PASSWORD + "x")

# The password window's client area and its two elements, in pixels.
FORM1_SIZE = (312, 71)
TEXT_BOX = (16, 8, 281, 19)  # left, top, width, height
BUTTON = (16, 40, 281, 25)
TEXT_BOX_BACK = (192, 255, 192)
# The picture window's client area, below its menu bar.
FORM2_CLIENT = (699, 492)
PICTURE_SIZE = (700, 493)

APPEAR_TIMEOUT = 15.0  # a window that is due shows up well within this
SETTLE = 1.0  # how long a window that is not due gets to show up anyway
EXIT_TIMEOUT = 5.0
SCREENSHOT = "password_gate-failure.png"

# Lines on the program's standard error that say nothing about the program.
HARMLESS_STDERR = ("XDG_RUNTIME_DIR",)


class Failure(Exception):
    pass


def log(text):
    print(f"[{time.monotonic() - START:6.2f}s] {text}", flush=True)


START = time.monotonic()


# ---------------------------------------------------------------- the screen

class Screen:
    """One X server of our own and a connection to it."""

    def __init__(self):
        read_end, write_end = os.pipe()
        self.server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24",
             "-dpi", "96", "-nolisten", "tcp"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        os.close(write_end)
        number = b""
        with os.fdopen(read_end, "rb") as pipe:
            while not number.endswith(b"\n"):
                chunk = pipe.read(1)
                if not chunk:
                    raise Failure("Xvfb ended before it named its display: "
                                  + self.server.stderr.read().decode(errors="replace"))
                number += chunk
        self.name = ":" + number.decode().strip()
        self.x = display.Display(self.name)
        self.root = self.x.screen().root
        self.atom = self.x.intern_atom

    def close(self):
        try:
            self.x.close()
        except Exception:
            pass
        self.server.terminate()
        try:
            self.server.wait(timeout=5)
        except subprocess.TimeoutExpired:
            self.server.kill()
            self.server.wait()

    # Windows -----------------------------------------------------------

    def name_of(self, window):
        for prop in (self.atom("_NET_WM_NAME"), Xatom.WM_NAME):
            value = window.get_full_property(prop, X.AnyPropertyType)
            if value is not None and value.value:
                raw = value.value
                return raw.decode("utf-8", errors="replace") if isinstance(raw, bytes) else str(raw)
        return ""

    def top_levels(self, viewable_only=True):
        """(window, name) for each top-level window, in stacking order."""
        found = []
        for window in self.root.query_tree().children:
            try:
                if viewable_only and window.get_attributes().map_state != X.IsViewable:
                    continue
                found.append((window, self.name_of(window)))
            except error.XError:
                pass  # gone meanwhile
        return found

    def viewable_ids(self):
        return {window.id for window, _ in self.top_levels()}

    def named(self, name, viewable_only=True):
        return [window for window, title in self.top_levels(viewable_only) if title == name]

    def is_viewable(self, window):
        try:
            return window.get_attributes().map_state == X.IsViewable
        except error.XError:
            return False

    def focus(self):
        return self.x.get_input_focus().focus

    def pointer(self):
        where = self.root.query_pointer()
        return where.root_x, where.root_y

    def rect(self, window):
        """Left, top, width and height of a top-level window on the screen."""
        geometry = window.get_geometry()
        return geometry.x, geometry.y, geometry.width, geometry.height

    def close_box(self, window):
        """What a click on the window's close box makes the window manager send."""
        protocols = self.atom("WM_PROTOCOLS")
        message = event.ClientMessage(
            window=window, client_type=protocols,
            data=(32, [self.atom("WM_DELETE_WINDOW"), X.CurrentTime, 0, 0, 0]))
        window.send_event(message, event_mask=X.NoEventMask)
        self.x.flush()

    def raise_window(self, window):
        window.configure(stack_mode=X.Above)
        self.x.sync()

    # Pixels ------------------------------------------------------------

    def pixels(self, left, top, width, height):
        """An RGB pixel grid of part of the screen: rows of (r, g, b)."""
        image = self.root.get_image(left, top, width, height, X.ZPixmap, 0xFFFFFFFF)
        data = image.data
        return [[(data[o + 2], data[o + 1], data[o]) for o in range(row * width * 4, (row + 1) * width * 4, 4)]
                for row in range(height)]

    def save_png(self, path):
        geometry = self.root.get_geometry()
        width, height = geometry.width, geometry.height
        data = self.root.get_image(0, 0, width, height, X.ZPixmap, 0xFFFFFFFF).data
        rows = bytearray()
        for y in range(height):
            line = data[y * width * 4:(y + 1) * width * 4]
            rgb = bytearray(width * 3)
            rgb[0::3], rgb[1::3], rgb[2::3] = line[2::4], line[1::4], line[0::4]
            rows += b"\0" + rgb

        def chunk(kind, body):
            return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

        with open(path, "wb") as out:
            out.write(b"\x89PNG\r\n\x1a\n"
                      + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
                      + chunk(b"IDAT", zlib.compress(bytes(rows)))
                      + chunk(b"IEND", b""))


# ---------------------------------------------------------------- the person

class Person:
    """Keyboard and mouse, through xdotool."""

    def __init__(self, screen):
        self.screen = screen
        self.env = dict(os.environ, DISPLAY=screen.name)

    def _run(self, *args):
        subprocess.run(["xdotool", *args], env=self.env, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)

    def point_at(self, window, x, y):
        left, top, _, _ = self.screen.rect(window)
        self._run("mousemove", str(left + x), str(top + y))
        # xdotool's own --sync waits forever when the pointer is already there.
        wait_for("the pointer to arrive", lambda: self.screen.pointer() == (left + x, top + y), timeout=5)

    def click(self, window, x, y):
        self.point_at(window, x, y)
        time.sleep(0.1)
        self._run("click", "1")

    def press(self):
        self._run("mousedown", "1")

    def release(self):
        self._run("mouseup", "1")

    def type(self, text):
        self._run("type", "--delay", "40", text)

    def key(self, *keys):
        self._run("key", "--delay", "40", *keys)

    def focus(self, window):
        self._run("windowfocus", str(window.id))


def middle(box):
    left, top, width, height = box
    return left + width // 2, top + height // 2


# ---------------------------------------------------------------- waiting

def wait_for(what, probe, timeout=APPEAR_TIMEOUT):
    """Polls probe until it returns something true, and returns that."""
    deadline = time.monotonic() + timeout
    while True:
        found = probe()
        if found:
            return found
        if time.monotonic() > deadline:
            raise Failure(f"{what}: not seen within {timeout:.0f} s")
        time.sleep(0.05)


def check(condition, message):
    if not condition:
        raise Failure(message)


# ---------------------------------------------------------------- the picture

def read_picture(dump_picture, folder):
    """The top-down RGB rows of the picture that the program carries."""
    path = os.path.join(folder, "picture.bmp")
    subprocess.run([dump_picture, path], check=True)
    with open(path, "rb") as f:
        bmp = f.read()
    width, height = PICTURE_SIZE
    offset = struct.unpack_from("<I", bmp, 10)[0]
    stride = width * 3
    rows = []
    for y in range(height):
        start = offset + (height - 1 - y) * stride  # bottom-up rows
        line = bmp[start:start + stride]
        rows.append([(line[i + 2], line[i + 1], line[i]) for i in range(0, stride, 3)])
    return rows


# ---------------------------------------------------------------- the scenario

class Scenario:
    def __init__(self, screen, program, picture):
        self.screen = screen
        self.person = Person(screen)
        self.program = program
        self.picture = picture
        self.form1 = None
        self.form2 = None

    # What is on the screen -------------------------------------------

    def running(self):
        return self.program.poll() is None

    def text_box_ink(self):
        """Pixels inside the text box that are not its back colour."""
        left, top, _, _ = self.screen.rect(self.form1)
        x, y, width, height = TEXT_BOX
        inner = self.screen.pixels(left + x + 2, top + y + 2, width - 4, height - 4)
        return sum(1 for row in inner for pixel in row if pixel != TEXT_BOX_BACK)

    def message_boxes(self):
        return [w for w in self.screen.named("Zudezuz") if w.id != self.form1.id]

    def form2_windows(self, viewable_only=True):
        return self.screen.named("Form2", viewable_only)

    def expect_nothing_new(self, before, what):
        """Gives the program time to open a window it should not, then checks."""
        time.sleep(SETTLE)
        new = self.screen.viewable_ids() - before
        if new:
            titles = [title for w, title in self.screen.top_levels() if w.id in new]
            raise Failure(f"{what}, but a window appeared: {titles}")

    def click_button(self):
        self.person.click(self.form1, *middle(BUTTON))

    def dismiss_message_box(self, how):
        """Dismisses the message box with a key, or with its close box when how is None."""
        box = wait_for("the 'Incorrect password' message box", self.message_boxes)[0]
        check(len(self.message_boxes()) == 1, "more than one message box is open")
        left, top, width, height = self.screen.rect(box)
        red = sum(1 for row in self.screen.pixels(left, top, width, height) for r, g, b in row
                  if r > 180 and g < 90 and b < 90)
        check(red > 30, f"the message box shows no critical (red) icon: {red} red pixels")
        wait_for("the keyboard focus on the message box", lambda: self.screen.focus().id == box.id)
        how_text = how or "its close box"
        if how:
            self.person.key(how)
        else:
            self.screen.close_box(box)
        wait_for(f"the message box closing on {how_text}", lambda: not self.screen.is_viewable(box))
        check(self.running(), f"the program ended when the message box was dismissed with {how_text}")

    # Steps ---------------------------------------------------------------

    def step1_password_window(self):
        self.form1 = wait_for("the password window 'Zudezuz'",
                              lambda: (self.screen.named("Zudezuz") or [None])[0])
        check(len(self.screen.named("Zudezuz")) == 1, "more than one window 'Zudezuz' at start")
        _, _, width, height = self.screen.rect(self.form1)
        check((width, height) == FORM1_SIZE,
              f"the password window's client area is {width} x {height}, not {FORM1_SIZE[0]} x {FORM1_SIZE[1]}")
        check(not self.form2_windows(viewable_only=False), "a window 'Form2' exists before any match")
        wait_for("the keyboard focus on the password window", lambda: self.screen.focus().id == self.form1.id)
        # Empty at first: at most the text cursor is drawn in the box, never "Text1".
        time.sleep(0.3)
        ink = self.text_box_ink()
        check(ink < 40, f"the text box is not empty when the window is first shown ({ink} pixels of ink)")

    def step2_wrong_password(self):
        # The focus starts in the text box: typing needs no click first.
        self.person.type(WRONG_PASSWORD)
        wait_for("the typed characters in the text box", lambda: self.text_box_ink() > 100, timeout=5)
        before = self.screen.viewable_ids()
        self.person.key("Return")
        self.expect_nothing_new(before, "Enter in the text box must not run the check")
        # Tab to the button, then space presses it.
        self.person.key("Tab", "space")
        self.dismiss_message_box("Return")
        check(not self.form2_windows(viewable_only=False), "a wrong password made a window 'Form2'")
        self.expect_nothing_new(before, "after the message box only the password window stays")

    def step3_right_password(self):
        # The button has the focus now: click into the text box to edit it.
        self.person.click(self.form1, *middle(TEXT_BOX))
        wait_for("the keyboard focus on the password window", lambda: self.screen.focus().id == self.form1.id)
        self.person.key("ctrl+a", "BackSpace")
        wait_for("the text box cleared", lambda: self.text_box_ink() < 40, timeout=5)
        self.person.type(PASSWORD)
        wait_for("the typed characters in the text box", lambda: self.text_box_ink() > 100, timeout=5)
        self.click_button()
        self.form2 = wait_for("the picture window 'Form2' after the right password",
                              lambda: (self.form2_windows() or [None])[0])
        check(not self.message_boxes(), "the right password also showed a message box")
        self.check_picture_window()
        self.check_password_window_blocked()

    def check_picture_window(self):
        left, top, width, height = self.screen.rect(self.form2)
        menu_height = height - FORM2_CLIENT[1]
        check(width == FORM2_CLIENT[0] and 10 <= menu_height <= 40,
              f"the picture window is {width} x {height}: not a {FORM2_CLIENT[0]} x {FORM2_CLIENT[1]} "
              f"client area below a menu bar")
        # The menu bar shows its one item at its left end.
        bar = self.screen.pixels(left, top, 80, menu_height)
        check(sum(1 for row in bar for r, g, b in row if r + g + b < 300) > 10,
              "no menu item is drawn at the left of the menu bar")
        # The picture at its own size from the client area's top-left corner,
        # its last column and row cut off.
        wait_for("the picture drawn in the client area",
                 lambda: self.screen.pixels(left, top + menu_height, 1, 1)[0][0] == self.picture[0][0], timeout=5)
        shown = self.screen.pixels(left, top + menu_height, *FORM2_CLIENT)
        wrong = [(x, y) for y in range(FORM2_CLIENT[1]) for x in range(FORM2_CLIENT[0])
                 if shown[y][x] != self.picture[y][x]]
        check(not wrong, f"the client area differs from the picture in {len(wrong)} pixels, first at {wrong[:3]}")
        self.menu_height = menu_height
        self.form2_size = (width, height)

    def check_password_window_blocked(self):
        """While the picture window is open, clicks and keys on the password window do nothing."""
        self.screen.raise_window(self.form1)
        self.person.point_at(self.form1, *middle(BUTTON))
        time.sleep(0.5)
        left, top, width, height = self.screen.rect(self.form1)
        looks = self.screen.pixels(left, top, width, height)
        before = self.screen.viewable_ids()
        # A button that takes the press is drawn pressed while the mouse button is down.
        self.person.press()
        time.sleep(0.5)
        pressed = self.screen.pixels(left, top, width, height)
        self.person.release()
        check(pressed == looks, "the button 'check it' took a press while the picture window was open")
        self.person.focus(self.form1)
        self.person.type("x")
        self.expect_nothing_new(before, "a click on 'check it' while the picture window is open")
        check(self.screen.pixels(left, top, width, height) == looks,
              "the password window changed on a click and a key while the picture window was open")
        check(self.screen.is_viewable(self.form2), "the picture window closed on a click on the password window")

    def step4_menu_item(self):
        before = self.screen.viewable_ids()
        self.person.click(self.form2, 20, self.menu_height // 2)
        self.expect_nothing_new(before, "choosing 'cool' must open nothing")
        check(self.screen.viewable_ids() == before, "choosing 'cool' closed a window")
        check(self.running(), "choosing 'cool' ended the program")

    def close_picture_window(self):
        self.screen.close_box(self.form2)
        wait_for("the picture window closing on its close box", lambda: not self.screen.is_viewable(self.form2))
        time.sleep(0.3)
        check(self.running(), "the program ended when the picture window was closed")
        check(self.screen.is_viewable(self.form1), "the password window went away with the picture window")
        check(not self.form2_windows(), "a window 'Form2' is still shown after the close")

    def step5_second_match(self):
        self.close_picture_window()
        # The text is as typed: the same click matches again.
        self.click_button()
        again = wait_for("the picture window on the second match", lambda: (self.form2_windows() or [None])[0])
        every = self.form2_windows(viewable_only=False)
        check(len(every) == 1, f"{len(every)} windows 'Form2' exist after the second match")
        check(not self.message_boxes(), "the second match also showed a message box")
        check(self.screen.rect(again)[2:] == self.form2_size,
              "the picture window changed its size between the two shows")
        self.form2 = again
        self.close_picture_window()

    def step6_mismatch_after_match(self):
        # One blank after the password is a mismatch, and the message box alone answers it.
        self.person.click(self.form1, *middle(TEXT_BOX))
        self.person.key("End", "space")
        before = self.screen.viewable_ids()
        self.click_button()
        self.dismiss_message_box(None)
        check(not self.form2_windows(), "a mismatch after a match showed the picture window")
        self.expect_nothing_new(before, "after the message box only the password window stays")
        # The text stayed as typed: without the blank it matches again, still with one picture window.
        self.person.click(self.form1, *middle(TEXT_BOX))
        self.person.key("End", "BackSpace")
        self.click_button()
        self.form2 = wait_for("the picture window on the third match", lambda: (self.form2_windows() or [None])[0])
        every = self.form2_windows(viewable_only=False)
        check(len(every) == 1, f"{len(every)} windows 'Form2' exist after the third match")
        self.close_picture_window()

    def step7_end(self):
        self.screen.close_box(self.form1)
        try:
            code = self.program.wait(timeout=EXIT_TIMEOUT)
        except subprocess.TimeoutExpired:
            left = [title for _, title in self.screen.top_levels()]
            raise Failure(f"the program still runs {EXIT_TIMEOUT:.0f} s after its last window was closed; "
                          f"shown: {left}")
        check(code == 0, f"the program ended with exit status {code}, not 0")

    def run(self):
        for step in (self.step1_password_window, self.step2_wrong_password, self.step3_right_password,
                     self.step4_menu_item, self.step5_second_match, self.step6_mismatch_after_match,
                     self.step7_end):
            self.current = step.__name__
            step()
            log(f"{step.__name__}: passed")


def alarming(stderr_text):
    return [line for line in stderr_text.splitlines()
            if line.strip() and not any(mark in line for mark in HARMLESS_STDERR)]


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    program_path, dump_picture = sys.argv[1:]
    screen = None
    program = None
    with tempfile.TemporaryDirectory(prefix="password_gate.") as folder:
        runtime_dir = os.path.join(folder, "runtime")
        os.mkdir(runtime_dir, 0o700)
        stderr_path = os.path.join(folder, "stderr.txt")
        scenario = None
        try:
            picture = read_picture(dump_picture, folder)
            screen = Screen()
            log(f"X server on {screen.name}")
            env = {key: value for key, value in os.environ.items()
                   if not key.startswith(("QT_", "WAYLAND_")) and key != "ZUDEZUZ_PASSWORD"}
            env.update(DISPLAY=screen.name, XDG_RUNTIME_DIR=runtime_dir, QT_QPA_PLATFORM="xcb")
            with open(stderr_path, "wb") as stderr_file:
                program = subprocess.Popen([program_path], env=env, stdin=subprocess.DEVNULL,
                                           stdout=subprocess.DEVNULL, stderr=stderr_file)
            scenario = Scenario(screen, program, picture)
            scenario.run()
            with open(stderr_path, encoding="utf-8", errors="replace") as f:
                noise = alarming(f.read())
            check(not noise, "the program wrote to its standard error:\n  " + "\n  ".join(noise))
        except Exception as failure:  # every failure gets the same report and screenshot
            step = scenario.current if scenario and hasattr(scenario, "current") else "start"
            print(f"FAILED in {step}: {failure}", file=sys.stderr)
            if program is not None and program.poll() is not None:
                print(f"the program had ended with exit status {program.returncode}", file=sys.stderr)
            if os.path.exists(stderr_path):
                with open(stderr_path, encoding="utf-8", errors="replace") as f:
                    text = f.read().strip()
                if text:
                    print("the program's standard error:\n" + text, file=sys.stderr)
            if screen is not None:
                try:
                    screen.save_png(SCREENSHOT)
                    print(f"screen saved to {os.path.abspath(SCREENSHOT)}", file=sys.stderr)
                except Exception as shot_failure:
                    print(f"no screenshot: {shot_failure}", file=sys.stderr)
            return 1
        finally:
            if program is not None and program.poll() is None:
                program.kill()
                program.wait()
            if screen is not None:
                screen.close()
    log("all steps passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
