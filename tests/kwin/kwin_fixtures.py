"""The session's shared KWins, for the KWin suite's fixtures and its reliability suite's."""

from kwin_desktop import KWin


def shared_kwin(shared_desktops, launch="wrapper", suite="kwin"):
    """The session's one KWin started by `launch` for `suite` (tests/processes.py), started on
    first use; a KWin that exited under an earlier test is said to have. The reliability suite's
    is its own, as what its tests leave of KWin's state is no business of the KWin suite's."""
    return shared_desktops.get(f"{suite}-{launch}", lambda home: KWin(home, launch))
