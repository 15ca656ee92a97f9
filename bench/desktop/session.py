"""A private desktop for the benchmark: Xvfb, openbox and our own clients, pinned to a core."""

import contextlib
import dataclasses
import os
import subprocess

SCREEN = "2560x1600x24"
IMAGE_SIZES = ((1920, 1080), (1280, 720))


def short_title(index):
    """27 bytes of UTF-8, distinct per index."""
    return f"Fenêtre {index:04d} — café ✓"


def long_title(index):
    """90 bytes of UTF-8, distinct per index."""
    return f"{short_title(index)} naïve façade über Brücke ζώνη окно {index:04d} — the end"


def cpu_plan():
    """The core for the server and window manager and the one for the benchmark, or None."""
    cpus = sorted(os.sched_getaffinity(0))
    return (cpus[0], cpus[1]) if len(cpus) >= 2 else None


@dataclasses.dataclass
class Windows:
    """What the clients opened: the searched window is the bottom-most one, alone in its process."""

    titles: list  # every title, in creation order
    target_title: str
    target_window: int
    target_pid: int
    images: dict  # (width, height) -> (window id, title)


class Desktop:
    """Starts Xvfb and openbox on entry and stops them (by pid) on exit."""

    def __init__(self, programs, workdir):
        self.programs = programs
        self.workdir = workdir
        self.env = None
        self.plan = cpu_plan()
        self._stack = contextlib.ExitStack()

    def __enter__(self):
        try:
            self._start_server()
            self._start_window_manager()
        except BaseException:
            self._stack.close()
            raise
        return self

    def __exit__(self, *exc):
        self._stack.close()

    def _spawn(self, command, **kwargs):
        log = open(self.workdir / f"{os.path.basename(command[0])}.log", "ab")
        self._stack.callback(log.close)
        process = subprocess.Popen(command, stderr=log, **kwargs)
        self._stack.callback(stop, process)
        if self.plan:
            os.sched_setaffinity(process.pid, {self.plan[0]})
        return process

    def _start_server(self):
        read_end, write_end = os.pipe()
        try:
            self._spawn(["Xvfb", "-displayfd", str(write_end), "-noreset", "-nolisten", "tcp",
                         "-screen", "0", SCREEN], pass_fds=(write_end,), stdout=subprocess.DEVNULL)
            os.close(write_end)
            write_end = None
            with os.fdopen(read_end, "rb") as reader:
                read_end = None
                display = reader.readline().strip().decode()
        finally:
            for fd in (read_end, write_end):
                if fd is not None:
                    os.close(fd)
        if not display:
            raise RuntimeError(f"Xvfb did not start; see {self.workdir / 'Xvfb.log'}")
        self.env = {**os.environ, "DISPLAY": f":{display}"}

    def _start_window_manager(self):
        self._spawn(["openbox", "--sm-disable"], env=self.env, stdout=subprocess.DEVNULL)
        self.wait_for(0)

    def wait_for(self, count, active=None, timeout_ms=30000):
        """Polls (with a deadline) until openbox manages and frames `count` windows and, if
        given, has focused `active`."""
        extra = [str(active)] if active else []
        subprocess.run([str(self.programs["reference"]), "wait", str(count), str(timeout_ms),
                        *extra],
                       env=self.env, check=True, capture_output=True, timeout=timeout_ms / 1000 + 5)

    def _client(self, arguments):
        process = self._spawn([str(self.programs["client"]), *arguments], env=self.env,
                              stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        windows = []
        for line in process.stdout:
            kind, _, value = line.strip().partition(" ")
            if kind == "window":
                windows.append(int(value))
            elif kind == "ready":
                return windows, int(value)
        raise RuntimeError("the benchmark client ended before its windows were ready")

    def open_windows(self, count, title_of):
        """Opens `count` titled windows and the two patterned ones."""
        titles = [title_of(i) for i in range(count)]
        (target,), pid = self._client(titles[:1])
        self.wait_for(1)
        images = {size: f"Image {size[0]}×{size[1]} — velvane bench" for size in IMAGE_SIZES}
        arguments = titles[1:] + [f"{w}x{h}:{t}" for (w, h), t in images.items()]
        opened, _ = self._client(arguments)
        image_ids = opened[len(titles) - 1:]
        self.wait_for(count + len(images), active=image_ids[-1])
        return Windows(titles + list(images.values()), titles[0], target, pid,
                       {size: (wid, images[size]) for size, wid in zip(images, image_ids)})


def stop(process, timeout=5):
    if process.poll() is not None:
        return
    if process.stdin:
        process.stdin.close()
        with contextlib.suppress(subprocess.TimeoutExpired):
            process.wait(timeout=1)
            return
    process.terminate()
    try:
        process.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
