"""A screen reader's view of the launcher, through Debian's AT-SPI client library on a real
accessibility bus: every screen's tree is walked and read, buttons are pressed through the
Action interface, and the focus events that Tab sends are received.

Run inside dbus-run-session, with DISPLAY set to an X server of the test's own:
    atspi_client.py <launcher> <scratch folder>
"""
import json
import os
import socket
import subprocess
import sys
import threading
import time

import pyatspi
from gi.repository import GLib

LAUNCHER, SCRATCH = sys.argv[1], sys.argv[2]
APP_NAME = "trellic launcher"
TAB = 0xFF09  # the Tab key's X keysym

events = []


def heard(event):
    events.append((event.type, event.source_name, event.source_role, event.any_data))


def pump():
    context = GLib.MainContext.default()
    while context.iteration(False):
        pass


def until(what, test, timeout=20):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        pump()
        got = test()
        if got:
            return got
        time.sleep(0.03)
    raise AssertionError("waited in vain for " + what)


class Hold:
    """A code host that accepts connections and answers none, so a build stays on its downloads
    until the test lets them fail."""

    def __init__(self):
        self.server = socket.socket()
        self.server.bind(("127.0.0.1", 0))
        self.server.listen(16)
        self.held = []
        threading.Thread(target=self.serve, daemon=True).start()

    def serve(self):
        while True:
            try:
                conn, _ = self.server.accept()
            except OSError:
                return
            self.held.append(conn)

    def base(self):
        return "http://127.0.0.1:%d" % self.server.getsockname()[1]

    def drop(self):
        for c in self.held:
            c.close()
        self.held = []


def started(args, env):
    return subprocess.Popen([LAUNCHER] + args, env=env)


def application():
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        if app is not None and app.name == APP_NAME:
            return app
    return None


def screen(app):
    frame = app[0]
    return frame[frame.childCount - 1]


def said(node):
    return (node.getRoleName(), node.name)


def children(node):
    return [said(c) for c in node]


def find(node, role, name):
    for c in node:
        if c.getRoleName() == role and c.name == name:
            return c
    raise AssertionError("no %s %r among %r" % (role, name, children(node)))


def on_screen(app, name):
    return until("the screen " + name, lambda: screen(app).name == name and screen(app))


def press(node):
    action = node.queryAction()
    assert action.nActions == 1, node.name
    assert action.doAction(0), "pressing " + node.name


def states(node):
    return node.getState()


def expect(condition, text):
    if not condition:
        raise AssertionError(text)


def env_for(base, folder):
    env = dict(os.environ)
    env.update(
        HOME=os.path.join(folder, "home"),
        XDG_CONFIG_HOME=os.path.join(folder, "config"),
        TMPDIR=os.path.join(folder, "tmp"),
        TRELLIC_API_BASE=base,
        TRELLIC_RAW_BASE=base,
        TRELLIC_ARCHIVE_BASE=base,
    )
    for d in ("home", "config", "tmp"):
        os.makedirs(os.path.join(folder, d), exist_ok=True)
    return env


def one_game(hold):
    folder = os.path.join(SCRATCH, "one")
    env = env_for(hold.base(), folder)
    game = os.path.join(folder, "game")
    root = os.path.join(folder, "root")
    built = os.path.join(root, "grelt-trellic")
    os.makedirs(game)
    os.makedirs(built)
    open(os.path.join(game, "GRELT.EXE"), "w").close()
    open(os.path.join(built, "Grelt (trellic).sh"), "w").close()
    states_dir = os.path.join(folder, "config", "trellic-launcher")
    os.makedirs(states_dir)
    with open(os.path.join(states_dir, "grelt-trellic.json"), "w") as f:
        json.dump({"root": root, "game": game}, f)

    proc = started([], env)
    try:
        app = until("the launcher on the bus", application)
        frame = app[0]
        expect(frame.getRole() == pyatspi.ROLE_FRAME, "the window is a frame")
        expect(frame.name.startswith("Grelt"), "the window is named by its title: " + frame.name)

        # Done: launchers of an earlier build are there.
        done = on_screen(app, "Ready to play")
        expect(children(done)[0] == ("label", "Ready to play"), children(done))
        play = find(done, "push button", "Play Grelt")
        expect(play.getRole() == pyatspi.ROLE_PUSH_BUTTON, "Play is a push button")
        expect(states(play).contains(pyatspi.STATE_ENABLED), "Play is enabled")
        expect(states(play).contains(pyatspi.STATE_FOCUSABLE), "Play can take the focus")
        box = play.queryComponent().getExtents(pyatspi.WINDOW_COORDS)
        expect((box.x, box.y, box.width, box.height) == (36, 196, 420, 58), "Play's bounds")
        find(done, "push button", "Add shortcuts to the desktop")
        find(done, "push button", "Open the build folder")
        find(done, "label", "In the game: F11 is fullscreen, F12 changes the scaling.")

        # Tab moves the ring, and the reader hears where it went.
        place = frame.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        pyatspi.Registry.generateMouseEvent(place.x + 450, place.y + 10, pyatspi.MOUSE_ABS)
        time.sleep(0.2)
        events.clear()
        pyatspi.Registry.generateKeyboardEvent(TAB, None, pyatspi.KEY_SYM)
        until("a focus event on Play Grelt", lambda: any(
            t == "object:state-changed:focused" and n == "Play Grelt" and d == 1
            for t, n, r, d in [(e[0], e[1], e[2], 1) for e in events]))
        expect(states(play).contains(pyatspi.STATE_FOCUSED), "Play is focused with the ring")
        pyatspi.Registry.generateKeyboardEvent(TAB, None, pyatspi.KEY_SYM)
        until("the focus on the next button", lambda: any(
            e[0] == "object:state-changed:focused" and e[1] == "Add shortcuts to the desktop"
            for e in events))

        # Pressing through the reader acts as Enter does.
        events.clear()
        press(find(done, "push button", "Rebuild"))
        start = on_screen(app, "Your game")
        until("the new screen announced or focused", lambda: any(
            e[1] == "Your game" for e in events))
        found = [n for r, n in children(start) if r == "label"]
        expect("YOUR GAME" in found and "WHERE TO BUILD IT" in found, found)
        choose_button = find(start, "push button", "Choose what to build")
        expect(states(choose_button).contains(pyatspi.STATE_ENABLED), "the game is found")
        find(start, "push button", "Choose folder…")
        find(start, "push button", "Change…")

        press(choose_button)
        choose = on_screen(app, "What to build")
        pc = find(choose, "check box", "This computer")
        expect(pc.description == "Windows, Linux or macOS, in a window", pc.description)
        find(choose, "check box", "Nintendo 3DS")
        expect(not states(pc).contains(pyatspi.STATE_CHECKED), "nothing ticked yet")
        expect(find(choose, "push button", "Build").getState().contains(pyatspi.STATE_ENABLED)
               is False, "Build waits for a tick")
        press(pc)
        until("This computer ticked", lambda: states(
            find(screen(app), "check box", "This computer")).contains(pyatspi.STATE_CHECKED))
        press(until("Build 1", lambda: find(screen(app), "push button", "Build 1")))

        work = on_screen(app, "Building your trellic")
        bar = until("the progress bar", lambda: [c for c in screen(app)
                                                  if c.getRole() == pyatspi.ROLE_PROGRESS_BAR])
        value = bar[0].queryValue()
        expect(0 <= value.currentValue <= 100 and value.maximumValue == 100, "the bar's value")
        labels = [n for r, n in children(work) if r == "label"]
        expect("Building your trellic" in labels, labels)
        find(work, "push button", "Show details")

        # Cancel: back where the launchers are, and the message line speaks politely.
        events.clear()
        press(find(work, "push button", "Cancel"))
        done = on_screen(app, "Ready to play")
        message = "Stopped. Build again to carry on: finished steps are kept."
        status = until("the message line", lambda: [c for c in screen(app)
                                                     if c.getRole() == pyatspi.ROLE_STATUS_BAR])
        expect(status[0].name == message, status[0].name)
        expect(status[0].getAttributes() and "live:polite" in status[0].getAttributes(),
               status[0].getAttributes())
        expect(status[0].queryText().getText(0, -1) == message, "the message reads as text")
        until("the message announced", lambda: any(
            e[0] == "object:announcement" and e[3] == message for e in events))

        # A build whose download fails ends on the fail screen.
        hold.drop()
        press(find(done, "push button", "Rebuild"))
        press(find(on_screen(app, "Your game"), "push button", "Choose what to build"))
        press(find(on_screen(app, "What to build"), "push button", "Build 1"))
        until("the download held", lambda: hold.held)
        hold.drop()
        fail = on_screen(app, "The build stopped", )
        find(fail, "push button", "Back")
        find(fail, "push button", "Open the log")
        find(fail, "push button", "Try again")
        expect(len([c for c in fail if c.getRoleName() == "label"]) >= 2, children(fail))
        press(find(fail, "push button", "Back"))
        on_screen(app, "Ready to play")
    finally:
        proc.terminate()
        proc.wait()


def all_games(hold):
    folder = os.path.join(SCRATCH, "all")
    proc = started(["-all"], env_for(hold.base(), folder))
    try:
        app = until("the launcher on the bus", application)
        pick = on_screen(app, "All games")
        tabs = [c for c in pick if c.getRole() == pyatspi.ROLE_PAGE_TAB]
        expect(len(tabs) >= 2 and tabs[0].name == "All games", [t.name for t in tabs])
        expect(states(tabs[0]).contains(pyatspi.STATE_SELECTED), "All games is the selected tab")
        items = [c for c in pick if c.getRole() == pyatspi.ROLE_LIST_ITEM]
        expect(len(items) >= 6, "the projects in view")
        second = tabs[1].name
        press(tabs[1])
        until("the tab selected", lambda: states(find(screen(app), "page tab", second)).contains(
            pyatspi.STATE_SELECTED))
        expect(not states(find(screen(app), "page tab", "All games")).contains(
            pyatspi.STATE_SELECTED), "one tab selected")
    finally:
        proc.terminate()
        proc.wait()


def main():
    # The client's own first question starts the accessibility bus, as a reader does.
    pyatspi.Registry.getDesktop(0)
    pyatspi.Registry.registerEventListener(
        heard, "object:state-changed:focused", "object:announcement", "focus:")
    hold = Hold()
    one_game(hold)
    all_games(hold)
    print("the reader read and worked every screen")


main()
