"""The capture helper's grant under the release's own KWin, on a KWin of the test's own (the
grant lasts for the KWin it is given to): --grant rebuilds KDE's cache with the running KWin's
kbuildsycoca (Plasma 5's kbuildsycoca5, Plasma 6's kbuildsycoca6, each the release's own) and
returns once KWin honours it.

NOTE: a release's KWin runs in the release's root, where the helper's executable (in this root)
shows as /var/cache/velvane-devenv/mnt/root/src/... in /proc: KWin cannot match it to the
grant's Exec=, so only the development root's KWin can be seen to honour it."""

import os
import pathlib
import shlex
import subprocess

import needed
import releases
import velvane
from kwin_desktop import NEEDS, KWin
from processes import DEADLINE

# The cache tool of each KWin, by its major version.
CACHE_TOOLS = {5: "kbuildsycoca5", 6: "kbuildsycoca6"}


def test_the_grant_rebuilds_the_running_kwins_cache_and_kwin_honours_it(tmp_path):
    version = releases.version("kwin-wayland")
    tool = CACHE_TOOLS[version[0]]
    missing = releases.missing(NEEDS + [tool])
    if missing:
        needed.unavailable("missing: " + ", ".join(missing))
    helper = pathlib.Path(velvane.__file__).resolve().parent / "velvane-kwin-capture"
    # Each cache tool on the helper's PATH runs the release's own, as its session would (by its
    # full path: the PATH it runs with still has this folder first).
    tools = tmp_path / "tools"
    tools.mkdir()
    for name in CACHE_TOOLS.values():
        command = releases.command([f"/usr/bin/{name}"])
        (tools / name).write_text("#!/bin/sh\nexec " + shlex.join(command) + "\n")
        (tools / name).chmod(0o755)
    (tmp_path / "kwin").mkdir()
    kwin = KWin(tmp_path / "kwin")
    try:
        env = dict(kwin.env, PATH=f"{tools}{os.pathsep}{os.environ['PATH']}")
        granted = subprocess.run([str(helper), "--grant"], env=env, capture_output=True,
                                 text=True, timeout=DEADLINE + 60)
        said = granted.stdout + granted.stderr
        assert f"KDE's cache is rebuilt ({tool})" in said, said
        if not releases.NAME:
            assert granted.returncode == 0, said
            assert "KWin on this session bus honours it now" in said, said
        revoked = subprocess.run([str(helper), "--revoke"], env=env, capture_output=True,
                                 text=True, timeout=DEADLINE + 60)
        assert revoked.returncode == 0, revoked.stderr
        assert f"KDE's cache is rebuilt ({tool})" in revoked.stdout, revoked.stdout
    finally:
        kwin.close()
