"""velvane's own state queries on GNOME Shell (the active window, minimised, maximised, kept
above, the class) after changes made by the shell itself, by a click, by another X11 program and
by velvane, each checked against what the shell itself says (the suite's probe extension)."""

import pathlib
import subprocess
import sys

import pytest

import needed
import velvane
from velvane.exceptions import WindowDoesNotFoundException
from velvane.geometry import Point
from processes import DEADLINE, wait_for

KINDS = ["foot", "gtk", "xterm"]
TOP_LEVEL = ("NORMAL", "DIALOG", "MODAL_DIALOG", "UTILITY")


def opened(clients, kind, title):
    getattr(clients, kind)(title)
    return exactly(title)


def exactly(title):
    """velvane's window with exactly this title (a search by title also finds longer ones)."""
    return next(w for w in velvane.get_finder().get_all_windows() if w.get_title() == title)


def need(program):
    reason = needed.reason_for([program])
    if reason:
        needed.unavailable(reason)


def x_env(shell):
    env = {k: v for k, v in shell.env.items() if k != "WAYLAND_DISPLAY"}
    env.update(DISPLAY=shell.x_display, XAUTHORITY=shell.xauthority)
    return env


def x11(shell, *args):
    """Runs an X11 program at the shell's XWayland display; answers its output."""
    need(args[0])
    return subprocess.run(args, env=x_env(shell), capture_output=True, text=True, timeout=DEADLINE,
                          check=True).stdout


def x_id(shell, title):
    """The X11 client window the window manager lists under this title (wmctrl -l)."""
    for line in x11(shell, "wmctrl", "-l").splitlines():
        window, _desktop, _host, *words = line.split(maxsplit=3)
        if words == [title]:
            return window
    raise AssertionError(f"the window manager lists no X11 window titled {title!r}")


# Ways to give a window the keyboard focus that are not velvane's.
ACTIVATIONS = {
    # The shell's own activation, as its window switcher does it.
    "shell": lambda shell, title: shell.probe("Raise", (title,), "(s)"),
    # A click on the window from a pointer of the shell's own seat.
    "click": lambda shell, title: shell.click_window(title),
    # Another X11 program asking the window manager (_NET_ACTIVE_WINDOW).
    "x11": lambda shell, title: x11(shell, "wmctrl", "-i", "-a", x_id(shell, title)),
}


@pytest.mark.parametrize("kind, activation", [(k, "shell") for k in KINDS] + [(k, "click") for k in KINDS]
                         + [("xterm", "x11")])
def test_the_active_window_is_the_one_the_shell_focused(on_gnome, gnome_clients, title, kind, activation):
    other = f"{title}-other"
    window = opened(gnome_clients, kind, title)
    gnome_clients.gtk(other)
    other_window = exactly(other)
    # Apart, so that a click on the one cannot land on the other.
    window.move(Point(20, 40))
    other_window.move(Point(900, 400))
    on_gnome.raise_window(other)
    wait_for(lambda: on_gnome.window(other)["focused"], f"the shell to focus {other!r}")
    finder = velvane.get_finder()
    assert finder.get_active_window().get_title() == other
    ACTIVATIONS[activation](on_gnome, title)
    wait_for(lambda: on_gnome.window(title)["focused"], f"the shell to focus {title!r}")
    assert finder.get_active_window().get_title() == title
    assert window.is_active() and not other_window.is_active()


def test_no_focused_window_is_window_does_not_found(on_gnome, gnome_clients, title):
    # A minimised window stays listed, and the shell gives it no focus.
    gnome_clients.gtk(f"{title}-minimised")
    on_gnome.change(f"{title}-minimised", "minimize")
    window = opened(gnome_clients, "gtk", title)
    wait_for(lambda: on_gnome.window(title)["focused"], f"the shell to focus the new {title!r}")
    window.close()

    def nothing_focused():
        return not any(w["focused"] for w in on_gnome.windows() if w["type"] in TOP_LEVEL)

    wait_for(nothing_focused, "the shell to focus no window once the only one is closed")
    with pytest.raises(WindowDoesNotFoundException, match="Window does not found"):
        velvane.get_finder().get_active_window()


# Each state: the shell's own change into it and out of it, the probe's field for it, and
# velvane's query.
STATES = {
    "minimised": ("minimize", "unminimize", "minimized", "is_minimized"),
    "maximised": ("maximize", "unmaximize", "maximized", "is_maximized"),
    "above": ("above", "unabove", "above", "is_always_on_top"),
}


def states_follow(shell, window, title, state, into, out_of):
    """Changes the state by `into` then `out_of`, each time waiting for the shell to report it
    and then asking velvane."""
    _, _, field, query = STATES[state]
    assert not shell.window(title)[field]
    assert getattr(window, query)() is False
    into()
    wait_for(lambda: shell.window(title)[field], f"the shell to report {title!r} {state}")
    assert getattr(window, query)() is True
    out_of()
    wait_for(lambda: not shell.window(title)[field], f"the shell to report {title!r} no longer {state}")
    assert getattr(window, query)() is False


@pytest.mark.parametrize("state", STATES)
@pytest.mark.parametrize("kind", KINDS)
def test_a_state_the_shell_changes_is_the_one_velvane_reads(on_gnome, gnome_clients, title, kind, state):
    window = opened(gnome_clients, kind, title)
    into, out_of = STATES[state][:2]
    states_follow(on_gnome, window, title, state, lambda: on_gnome.change(title, into),
                  lambda: on_gnome.change(title, out_of))


# The same states asked of the window manager by another X11 program, as a client asks for them.
X11_REQUESTS = {
    "minimised": (["xdotool", "windowminimize"], ["wmctrl", "-i", "-a"]),
    "maximised": (["wmctrl", "-i", "-b", "add,maximized_vert,maximized_horz", "-r"],
                  ["wmctrl", "-i", "-b", "remove,maximized_vert,maximized_horz", "-r"]),
    "above": (["wmctrl", "-i", "-b", "add,above", "-r"], ["wmctrl", "-i", "-b", "remove,above", "-r"]),
}


@pytest.mark.parametrize("state", X11_REQUESTS)
def test_a_state_an_x11_client_asks_for_is_the_one_velvane_reads(on_gnome, gnome_clients, title, state):
    window = opened(gnome_clients, "xterm", title)
    into, out_of = X11_REQUESTS[state]
    xid = x_id(on_gnome, title)
    states_follow(on_gnome, window, title, state, lambda: x11(on_gnome, *into, xid),
                  lambda: x11(on_gnome, *out_of, xid))


@pytest.mark.parametrize("kind", KINDS)
def test_always_on_top_keeps_the_window_above_the_one_the_shell_activates(on_gnome, gnome_clients, title,
                                                                          kind):
    other = f"{title}-other"
    window = opened(gnome_clients, kind, title)
    gnome_clients.gtk(other)
    window.set_always_on_top(True)
    wait_for(lambda: on_gnome.window(title)["above"], f"the shell to keep {title!r} above")
    assert window.is_always_on_top()
    on_gnome.probe("Raise", (other,), "(s)")
    wait_for(lambda: on_gnome.window(other)["focused"], f"the shell to focus {other!r}")
    assert on_gnome.windows()[0]["title"] == title
    window.set_always_on_top(False)
    wait_for(lambda: not on_gnome.window(title)["above"], f"the shell to let {title!r} go below")
    assert not window.is_always_on_top()
    on_gnome.raise_window(other)


# Who makes the window fullscreen: the shell itself (its key binding), or an X11 client's request.
FULLSCREEN = {
    "shell": lambda shell, title: shell.change(title, "fullscreen"),
    "x11": lambda shell, title: x11(shell, "wmctrl", "-i", "-b", "add,fullscreen", "-r", x_id(shell, title)),
}


@pytest.mark.parametrize("kind, by", [(k, "shell") for k in KINDS] + [("xterm", "x11")])
def test_restoring_ends_a_fullscreen_state_made_elsewhere(on_gnome, gnome_clients, title, kind, by):
    window = opened(gnome_clients, kind, title)
    FULLSCREEN[by](on_gnome, title)

    def covers_the_monitor():
        shown = on_gnome.window(title)
        return shown["fullscreen"] and shown["frame"] == [0, 0, 1280, 720]

    wait_for(covers_the_monitor, f"{title!r} to cover the monitor")
    window.set_fullscreen(False)
    wait_for(lambda: not on_gnome.window(title)["fullscreen"], f"the shell to end {title!r}'s fullscreen")
    wait_for(lambda: on_gnome.window(title)["frame"][2] < 1280, f"{title!r} to leave the whole width")
    assert not window.is_maximized()


def x_class(shell, title):
    """The class part of the X11 client's own WM_CLASS, as xprop reads it."""
    text = x11(shell, "xprop", "-id", x_id(shell, title), "WM_CLASS")
    return text.split("=", 1)[1].split(",")[1].strip().strip('"')


# The name each client gives its window: foot's default app_id, GTK's (the program's name),
# xterm's WM_CLASS class.
CLASSES = {"foot": "foot", "gtk": "gtk_window.py", "xterm": "XTerm"}


@pytest.mark.parametrize("kind", KINDS)
def test_the_class_is_the_name_the_client_gives_its_window(on_gnome, gnome_clients, title, kind):
    window = opened(gnome_clients, kind, title)
    shown = on_gnome.window(title)
    assert shown["sandboxedAppId"] == ""
    assert window.get_class_name() == shown["wmClass"] == CLASSES[kind]
    if kind == "xterm":
        assert x_class(on_gnome, title) == CLASSES[kind]


SANDBOX_APP_ID = "org.velvane.Sandboxed"
CLASSLESS = pathlib.Path(__file__).resolve().parent / "clients" / "classless_x_window.py"


def in_sandbox(folder, command):
    """`command` inside bubblewrap as Flatpak runs an application: a root of its own whose
    /.flatpak-info names the application SANDBOX_APP_ID, which is where the shell reads it."""
    need("bwrap")
    info = folder / "flatpak-info"
    info.write_text(f"[Application]\nname={SANDBOX_APP_ID}\n")
    links = [arg for name in ("bin", "lib", "lib64") for arg in ("--symlink", f"usr/{name}", f"/{name}")]
    clients = str(CLASSLESS.parent)
    return ["bwrap", "--ro-bind", "/usr", "/usr", *links, "--ro-bind", "/etc", "/etc",
            "--bind", "/tmp", "/tmp", "--ro-bind", clients, clients, "--proc", "/proc", "--dev", "/dev",
            "--ro-bind", str(info), "/.flatpak-info", "--die-with-parent", "--", *command]


# X11 clients, in a sandbox or not, and the class velvane must give: the window's own where it
# names one, the sandbox's application id where it names none, else nothing.
SANDBOXED = [
    pytest.param(lambda title: ["xterm", "-T", title, "-e", "sleep", "infinity"], True, "XTerm",
                 id="xterm-sandboxed"),
    pytest.param(lambda title: [sys.executable, str(CLASSLESS), title, "2266aa"], True, SANDBOX_APP_ID,
                 id="classless-sandboxed"),
    pytest.param(lambda title: [sys.executable, str(CLASSLESS), title, "2266aa"], False, "",
                 id="classless"),
]


@pytest.mark.parametrize("command, sandboxed, expected", SANDBOXED)
def test_the_class_is_the_windows_own_before_its_sandboxs(on_gnome, gnome_clients, title, tmp_path, command,
                                                           sandboxed, expected):
    need("xterm")
    args = in_sandbox(tmp_path, command(title)) if sandboxed else command(title)
    on_gnome.wait_mapped(gnome_clients.spawn(args, title, env=x_env(on_gnome), stdout=subprocess.DEVNULL))
    shown = on_gnome.window(title)
    assert shown["sandboxedAppId"] == (SANDBOX_APP_ID if sandboxed else "")
    assert exactly(title).get_class_name() == expected
