"""Builds the benchmark's two C programs and reads what the reference reports."""

import dataclasses
import pathlib
import shlex
import subprocess

HERE = pathlib.Path(__file__).resolve().parent
PROGRAMS = {
    "client": ("client.c", ["xcb"]),
    "reference": ("reference.c", ["xcb", "xcb-shm", "xcb-composite", "xcb-res"]),
}


def build(directory):
    """Compiles each program into `directory` unless it is newer than its source."""
    directory.mkdir(parents=True, exist_ok=True)
    built = {}
    for name, (source, packages) in PROGRAMS.items():
        target = directory / name
        source_path = HERE / source
        if not target.exists() or target.stat().st_mtime < source_path.stat().st_mtime:
            flags = subprocess.run(["pkg-config", "--cflags", "--libs", *packages],
                                   check=True, capture_output=True, text=True).stdout
            subprocess.run(["cc", "-std=gnu11", "-O2", "-Wall", "-Wextra", "-o", str(target),
                            str(source_path), *shlex.split(flags)], check=True)
        built[name] = target
    return built


@dataclasses.dataclass
class ReferenceRound:
    """One run of the reference: its answers and its sorted timings in nanoseconds."""

    listed: list = dataclasses.field(default_factory=list)  # (window id, title) top-most first
    times: dict = dataclasses.field(default_factory=dict)
    found_title: int = 0
    found_pid: int = 0
    rect: tuple = ()
    # window id -> (width, height, path, inset x, inset y): the inset is where the window's
    # inside starts in its capture
    images: dict = dataclasses.field(default_factory=dict)


def parse(text):
    result = ReferenceRound()
    for line in text.splitlines():
        kind, _, rest = line.partition(" ")
        fields = rest.split()
        if kind == "listed":
            title = bytes.fromhex(fields[1]).decode() if len(fields) > 1 else ""
            result.listed.append((int(fields[0]), title))
        elif kind == "time":
            result.times[fields[0]] = [int(t) for t in fields[1:]]
        elif kind in ("found_title", "found_pid"):
            setattr(result, kind, int(fields[0]))
        elif kind == "rect":
            result.rect = tuple(int(f) for f in fields)
        elif kind == "image":
            width, height, path, inset_x, inset_y = fields[1:]
            result.images[int(fields[0])] = (int(width), int(height), path, int(inset_x),
                                             int(inset_y))
    return result


def run_reference(program, env, reps, title, pid, window, directory, image_windows):
    command = [str(program), "run", str(reps), title, str(pid), str(window), str(directory),
               *(str(w) for w in image_windows)]
    done = subprocess.run(command, env=env, check=True, capture_output=True, text=True,
                          timeout=300)
    return parse(done.stdout)
