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
class Answers:
    """The reference's answers."""

    listed: list = dataclasses.field(default_factory=list)  # (window id, title) top-most first
    found_title: int = 0
    found_pid: int = 0
    rect: tuple = ()
    # window id -> (width, height, path, inset x, inset y): the inset is where the window's
    # inside starts in its capture
    images: dict = dataclasses.field(default_factory=dict)


def parse(lines):
    result = Answers()
    for line in lines:
        kind, _, rest = line.partition(" ")
        fields = rest.split()
        if kind == "listed":
            title = bytes.fromhex(fields[1]).decode() if len(fields) > 1 else ""
            result.listed.append((int(fields[0]), title))
        elif kind in ("found_title", "found_pid"):
            setattr(result, kind, int(fields[0]))
        elif kind == "rect":
            result.rect = tuple(int(f) for f in fields)
        elif kind == "image":
            width, height, path, inset_x, inset_y = fields[1:]
            result.images[int(fields[0])] = (int(width), int(height), path, int(inset_x),
                                             int(inset_y))
    return result


class Reference:
    """The reference program, kept running so that it can be timed right beside each row."""

    def __init__(self, program, env, title, pid, window, directory, image_windows):
        command = [str(program), "serve", title, str(pid), str(window), str(directory),
                   *(str(w) for w in image_windows)]
        self.process = subprocess.Popen(command, env=env, stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, text=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.process.stdin.close()
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()

    def _ask(self, command):
        self.process.stdin.write(command + "\n")
        self.process.stdin.flush()
        line = self.process.stdout.readline()
        if not line:
            raise RuntimeError(f"the reference ended on {command!r}")
        return line.rstrip("\n")

    def answers(self):
        lines = [self._ask("answers")]
        while lines[-1] != "end":
            lines.append(self.process.stdout.readline().rstrip("\n"))
        return parse(lines)

    def time(self, operation, reps):
        """Sorted timings in ns of `reps` runs of one operation."""
        kind, name, *times = self._ask(f"time {operation} {reps}").split()
        if kind != "time" or name != operation:
            raise RuntimeError(f"the reference cannot time {operation}")
        return [int(t) for t in times]
