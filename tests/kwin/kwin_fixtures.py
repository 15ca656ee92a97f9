"""The session's shared KWins, for the KWin suite's fixtures and its reliability suite's."""

from kwin_desktop import KWin


def shared_kwin(shared_desktops, launch="wrapper"):
    """The session's one KWin started by `launch` (tests/processes.py), started on first use; a
    KWin that exited under an earlier test is said to have."""
    return shared_desktops.get(f"kwin-{launch}", lambda home: KWin(home, launch))
