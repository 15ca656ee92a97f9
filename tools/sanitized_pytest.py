"""pytest for the sanitizer run: the leak check happens after the suite, before finalization.

While the interpreter is alive everything it holds is reachable, so LeakSanitizer then finds
only memory nothing points to any more. Children of the run keep the preloaded runtime (one
that imports velvane needs it) but check no leaks of their own: the X server, window managers
and X tools are not ours to check.

NOTE: Hypothesis's engine leaves one block of about 200 bytes that LeakSanitizer cannot see a
pointer to (also in a run of Hypothesis alone, without velvane). Allocations made during a
Hypothesis test are therefore not leak-checked; the code those tests reach runs leak-checked
in the other tests.
"""

import ctypes
import os
import sys

import pytest

_RUNTIME = ctypes.CDLL(None)
# Looked up by name: inside a class body the double underscore would be mangled.
lsan_disable = getattr(_RUNTIME, "__lsan_disable")
lsan_enable = getattr(_RUNTIME, "__lsan_enable")
lsan_leak_check = getattr(_RUNTIME, "__lsan_do_recoverable_leak_check")


class HypothesisOutsideLeakCheck:
    @pytest.hookimpl(wrapper=True)
    def pytest_runtest_call(self, item):
        if not getattr(getattr(item, "obj", None), "is_hypothesis_test", False):
            return (yield)
        lsan_disable()
        try:
            return (yield)
        finally:
            lsan_enable()


def main():
    os.environ["ASAN_OPTIONS"] = os.environ.get("ASAN_OPTIONS", "").replace(
        "detect_leaks=1", "detect_leaks=0")
    status = int(pytest.main(sys.argv[1:], plugins=[HypothesisOutsideLeakCheck()]))
    sys.stdout.flush()
    sys.stderr.flush()
    leaked = lsan_leak_check()
    os._exit(status or (23 if leaked else 0))


if __name__ == "__main__":
    main()
