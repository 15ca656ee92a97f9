"""A capture through the module under a real KWin 6.7, which refuses every program its
desktop files do not grant: the refusal names the command that grants the capture helper
installed beside the module, as a user meets it from Python."""

import pathlib

import pytest

import releases
import velvane
from velvane.exceptions import PermissionDeniedException

# KWin 6.3 here composites with QPainter, and then loads no screenshot plugin at all (6.7 loads
# it and cancels each capture; 5.27 composites with OpenGL on llvmpipe).
NO_SCREENSHOT2 = {(6, 3)}
NOT_LOADED = ("KWin offers no window capture on this session bus: its screenshot plugin "
              "(org.kde.KWin.ScreenShot2) is not loaded (org.freedesktop.DBus.Error.ServiceUnknown)")


@pytest.mark.parametrize("kind", ["foot", "xterm"])
def test_an_ungranted_capture_names_the_grant_of_the_helper_beside_the_module(clients, title, kind):
    client = clients.open(kind, f"{title} {kind}")
    window = velvane.get_finder().get_window_by_title(client.title)
    helper = pathlib.Path(velvane.__file__).resolve().parent / "velvane-kwin-capture"
    assert helper.is_file()
    if tuple((releases.version("kwin-wayland") or ())[:2]) in NO_SCREENSHOT2:
        with pytest.raises(RuntimeError) as refused:
            window.get_screenshot()
        assert str(refused.value) == NOT_LOADED, f"under {releases.label()}'s KWin"
        assert window.get_title() == client.title
        return
    with pytest.raises(PermissionDeniedException) as refused:
        window.get_screenshot()
    message = str(refused.value)
    assert f"{helper} --grant" in message, message
    assert "KWin from 6.8 needs nothing" in message, message
    # The refused call leaves the window and the finder as they were.
    assert window.is_valid()
    assert window.get_title() == client.title
