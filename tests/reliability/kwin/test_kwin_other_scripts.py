"""KWin's scripting is the session's, not velvane's alone: another program (a tool that keeps a
script of its own loaded) loads two scripts and unloads the first, and velvane's calls go on
answering KWin's own listing without ever starting that program's script."""

import velvane
from kwin_reliability import own_order

MARK = "velvane-test another program's script ran"


# NOTE: KWin 6.7 numbers a loaded script by how many are loaded, so once a script loaded
# earlier is unloaded, the next load gets the number of one still loaded; velvane checks that
# the script it starts is its own.
def test_another_programs_scripts_loaded_beside_velvanes(own_kwin):
    own_kwin.foot("steady")
    finder = velvane.get_finder()
    assert finder.get_all_titles() == own_order(own_kwin)
    source = own_kwin.home / "another-program.js"
    source.write_text(f"print({MARK!r});\n")
    for name in ("another-program-a", "another-program-b"):
        own_kwin.gdbus("/Scripting", "org.kde.kwin.Scripting.loadScript", str(source), name)
    own_kwin.gdbus("/Scripting", "org.kde.kwin.Scripting.unloadScript", "another-program-a")
    for _ in range(3):
        assert finder.get_all_titles() == ["steady"]
        assert MARK not in own_kwin.log_text(), "velvane started another program's script"
