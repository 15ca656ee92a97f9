"""velvane's listing and reading of GNOME Shell's windows through its extension, native Wayland
(foot, GTK 3) and XWayland (xterm) alike, checked against the shell's own answers (the suite's
probe extension) and the clients' processes."""

import subprocess

import pytest

import velvane
from extension_homes import shell_version
from velvane.exceptions import WindowDoesNotFoundException

KINDS = ["foot", "gtk", "xterm"]


def open_window(clients, kind, title):
    return getattr(clients, kind)(title)


def velvane_window(title):
    return velvane.get_finder().get_window_by_title(title)


def top_levels(shell):
    return [w for w in shell.windows() if w["type"] in ("NORMAL", "DIALOG", "MODAL_DIALOG", "UTILITY")]


def test_listing_is_the_shells_stacking_top_most_first(on_gnome, gnome_clients, title):
    for kind in KINDS:
        open_window(gnome_clients, kind, f"{title}-{kind}")
    # The shell, not velvane, puts the first window on top: the order changes under velvane.
    on_gnome.raise_window(f"{title}-foot")
    shell_order = [w["title"] for w in top_levels(on_gnome)]
    assert shell_order[0] == f"{title}-foot"
    assert [w.get_title() for w in velvane.get_finder().get_all_windows()] == shell_order
    assert velvane.get_finder().get_all_titles() == shell_order


def test_the_os_is_linux_on_wayland(on_gnome):
    assert velvane.get_finder().get_os() == "Linux::Wayland"


@pytest.mark.parametrize("kind", KINDS)
def test_a_window_has_its_clients_process_and_the_shells_frame(on_gnome, gnome_clients, title, kind):
    client = open_window(gnome_clients, kind, title)
    window = velvane_window(title)
    x, y, width, height = on_gnome.window(title)["frame"]
    assert window.get_title() == title
    assert window.get_process_id() == client.pid
    assert (window.get_size().width, window.get_size().height) == (width, height)
    points = window.get_points()
    assert [(p.x, p.y) for p in (points.left_top, points.right_top, points.right_bottom, points.left_bottom)] == [
        (x, y), (x + width, y), (x + width, y + height), (x, y + height)]
    assert window.is_valid()


@pytest.mark.parametrize("kind", ["gtk", "xterm"])
def test_find_by_a_part_of_the_title_and_by_process_id(on_gnome, gnome_clients, title, kind):
    client = open_window(gnome_clients, kind, title)
    finder = velvane.get_finder()
    assert finder.get_window_by_title(title[len("velvane-"):]).get_title() == title
    assert finder.get_window_by_process_id(client.pid).get_title() == title


def test_nothing_found_is_window_does_not_found(on_gnome, title):
    finder = velvane.get_finder()
    with pytest.raises(WindowDoesNotFoundException, match="Window does not found"):
        finder.get_window_by_title(f"{title}-nowhere")
    with pytest.raises(WindowDoesNotFoundException, match="Window does not found"):
        finder.get_window_by_process_id(2**31 - 1)


def x_size_hints(shell, title):
    """xterm's own WM_NORMAL_HINTS minimum, and the title bar the shell puts around it (the
    frame's height less the client window's, as the X server has them)."""
    env = dict(shell.env, DISPLAY=shell.x_display, XAUTHORITY=shell.xauthority)
    tree = subprocess.run(["xwininfo", "-root", "-tree"], env=env, capture_output=True, text=True,
                          check=True).stdout
    client = next(line.split()[0] for line in tree.splitlines()
                  if f'"{title}": ("xterm"' in line)
    hints = subprocess.run(["xprop", "-id", client, "WM_NORMAL_HINTS"], env=env, capture_output=True,
                           text=True, check=True).stdout
    minimum = next(line for line in hints.splitlines() if "minimum size" in line).split(":")[1]
    min_width, min_height = (int(v) for v in minimum.split(" by "))
    info = subprocess.run(["xwininfo", "-id", client], env=env, capture_output=True, text=True,
                          check=True).stdout
    client_height = int(next(line for line in info.splitlines() if "Height:" in line).split(":")[1])
    return min_width, min_height, client_height


# The GNOME Shell majors that tell their extensions no window's size limits (Meta.Window has no
# get_min_size or get_max_size there): velvane refuses to guess them.
WITHOUT_SIZE_LIMITS = {43, 48}


def test_size_limits_are_the_clients_own_as_frame_sizes(on_gnome, gnome_clients, title):
    gnome_clients.xterm(title)
    window = velvane_window(title)
    version = shell_version(on_gnome)
    if int(version.split(".")[0]) in WITHOUT_SIZE_LIMITS:
        for query, which in ((window.get_min_size, "smallest"), (window.get_max_size, "largest")):
            with pytest.raises(RuntimeError) as refused:
                query()
            assert str(refused.value) == (
                f"GNOME Shell {version} tells its extensions no window's size limits, so velvane "
                f"cannot read the {which} size of a window there (GNOME Shell 50 does)")
        return
    min_width, min_height, client_height = x_size_hints(on_gnome, title)
    title_bar = on_gnome.window(title)["frame"][3] - client_height
    assert (window.get_min_size().width, window.get_min_size().height) == (min_width, min_height + title_bar)
    # xterm sets no largest size.
    assert (window.get_max_size().width, window.get_max_size().height) == (2**31 - 1, 2**31 - 1)
