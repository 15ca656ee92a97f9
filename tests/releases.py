"""Which Debian release's desktops the desktop suites run against, and how to start its programs.

By default a suite runs the development root's own desktops. With VELVANE_RELEASE=NAME it runs
those of the root tools/devenv mounts at /releases/NAME (trixie, bookworm): each desktop program
(a compositor, its session bus, its XWayland, the tools that talk to them) is started there, as
the unprivileged user the suites then run as (tools/test-releases), while velvane, its clients
and the tests' own clients stay in this root. The two share /tmp, where the runtime folder, the
bus's socket and the private home are, and the repository is at /src in both (read-only in the release's).
"""

import os
import pathlib
import re

NAME = os.environ.get("VELVANE_RELEASE") or None
ROOT = pathlib.Path("/releases") / NAME if NAME else pathlib.Path("/")
PATH = ("/usr/local/bin", "/usr/bin", "/bin", "/usr/sbin", "/sbin")

if NAME and not ROOT.is_dir():
    raise RuntimeError(f"VELVANE_RELEASE={NAME}, but there is no {ROOT} (tools/devenv mounts "
                       f"the releases' roots there)")


def label():
    """The desktops' release as a test names it: its name, or "the development root"."""
    return NAME or "the development root"


def command(argv):
    """`argv` as a command that runs the program in the release's root (unchanged by default).

    The suites run as the desktops' user with CAP_SYS_CHROOT as their only capability, held
    ambiently so that chroot has it; the program itself runs with no capability at all, as a
    session's desktop does."""
    if not NAME:
        return list(argv)
    return ["chroot", str(ROOT), "setpriv", "--inh-caps=-all", "--ambient-caps=-all", "--",
            *argv]


def client(argv):
    """`argv` as a command that runs a client of the desktop as a session's user runs it: in this
    root, without the capability (CAP_SYS_CHROOT) a release's suite holds ambiently, which GTK's
    image loaders refuse to run with (bubblewrap: "Unexpected capabilities but not setuid")."""
    if not NAME:
        return list(argv)
    return ["setpriv", "--inh-caps=-all", "--ambient-caps=-all", "--", *argv]


def have(program):
    """Whether the release's root has `program` on the usual PATH."""
    if not NAME:
        import shutil
        return shutil.which(program) is not None
    return any(os.access(ROOT / folder.lstrip("/") / program, os.X_OK) for folder in PATH)


def missing(programs):
    """The programs of `programs` that the release's root lacks, named with the release."""
    absent = [p for p in programs if not have(p)]
    if absent and NAME:
        return [f"{p} (in {NAME}'s root)" for p in absent]
    return absent


def version(package):
    """The version dpkg has of `package` in the release's root, as a tuple of its leading
    numbers ((48, 7) for "48.7-1"), or None when the package is not installed."""
    status = ROOT / "var/lib/dpkg/status"
    try:
        text = status.read_text(errors="replace")
    except OSError:
        return None
    for stanza in text.split("\n\n"):
        if re.search(rf"^Package: {re.escape(package)}$", stanza, re.M) and \
                re.search(r"^Status: .* installed$", stanza, re.M):
            found = re.search(r"^Version: (?:\d+:)?([\d.]+)", stanza, re.M)
            if found:
                return tuple(int(n) for n in found.group(1).strip(".").split("."))
    return None
