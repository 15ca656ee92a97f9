"""Titles as the properties hold them: UTF-8, Latin-1, COMPOUND_TEXT, broken bytes, none."""

import pytest

CASES = [
    ("utf8-net-wm-name", ["--net-wm-name", "Grüße ✓ ".encode().hex()], "Grüße ✓ "),
    ("latin1-wm-name", ["--wm-name", b"Caf\xe9 ".hex()], "Café "),
    ("invalid-utf8", ["--net-wm-name", b"bad\xff\xc3 ".hex()], "bad\ufffd\ufffd "),
    ("compound-text-utf8-segment",
     ["--wm-name-type", "COMPOUND_TEXT", "--wm-name", (b"\x1b%G" + "✓".encode() + b"\x1b%@ ").hex()],
     "✓ "),
    ("compound-text-latin1", ["--wm-name-type", "COMPOUND_TEXT", "--wm-name", b"\xe9t\xe9 ".hex()],
     "été "),
]


@pytest.mark.parametrize("options, expected", [case[1:] for case in CASES],
                         ids=[case[0] for case in CASES])
def test_titles_decode_to_text(finder, clients, title, options, expected):
    # The unique part goes last, and a WM_NAME given by the case takes it too.
    suffix = title.encode()
    options = list(options)
    for flag in ("--wm-name", "--net-wm-name"):
        if flag in options:
            at = options.index(flag) + 1
            options[at] = (bytes.fromhex(options[at]) + suffix).hex()
    clients.bare(*options)
    assert finder.get_window_by_title(title).get_title() == expected + title


def test_xterm_non_ascii_title(finder, clients, title):
    text = "Grüße ✓ " + title
    clients.program(["xterm", "-T", text], text)
    assert finder.get_window_by_title(title).get_title() == text


def test_xmessage_is_listed_by_its_title(finder, clients, title):
    clients.program(["xmessage", "-title", title, "hello"], title)
    assert title in finder.get_all_titles()


def test_a_window_without_a_title_has_the_empty_one(finder, clients):
    """Pinned by its process id, which the server knows: other untitled windows may be listed."""
    bare = clients.bare("--colour", "123456")
    assert finder.get_window_by_process_id(bare.pid).get_title() == ""
    windows = finder.get_all_windows()
    position = [window.get_process_id() for window in windows].index(bare.pid)
    assert finder.get_all_titles()[position] == ""
