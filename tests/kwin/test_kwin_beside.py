"""velvane beside other programs on one KWin: two velvane processes listing windows side by
side while a third program loads and unloads scripts of its own, as a KDE session's widgets and
tools do. KWin numbers a script by how many are loaded when it comes (so a number is reused
once another script is unloaded): every call must still be answered, from velvane's own
script, and nothing of velvane's may stay loaded."""

import json
import os
import pathlib
import subprocess
import sys

import needed
import velvane
from processes import DEADLINE, stop, wait_for

# Enough calls to cross the other programs' loads and unloads many times over.
CALLS = 300

# A velvane user: lists the titles CALLS times, and stops at the first call that fails or
# answers wrongly, printing how many calls went right and what went wrong.
LISTER = """
import json, sys
import velvane
finder = velvane.get_finder()
expected = json.loads(sys.argv[2])
done, failure = 0, None
for _ in range(int(sys.argv[1])):
    try:
        titles = finder.get_all_titles()
        if titles != expected:
            failure = "answered " + json.dumps(titles)
    except Exception as error:
        failure = type(error).__name__ + ": " + str(error)
    if failure:
        break
    done += 1
print(json.dumps([done, failure]))
"""

# Another program using KWin's scripting as the D-Bus interface offers it, until its stdin
# closes: it keeps one script loaded, and loads, runs and unloads two more around it in the
# order that leaves a gap in KWin's numbering (the first unloaded before the second).
FOREIGN = """
import os, sys, threading
from gi.repository import Gio, GLib
bus = Gio.bus_get_sync(Gio.BusType.SESSION)
folder, objects = sys.argv[1], sys.argv[2]
def call(path, iface, method, args, signature):
    return bus.call_sync("org.kde.KWin", path, iface, method,
                         GLib.Variant(signature, args) if args else None, None,
                         Gio.DBusCallFlags.NONE, 5000, None)
def load(name):
    path = os.path.join(folder, name + ".js")
    with open(path, "w") as f:
        f.write("var foreign = 1;\\n")
    return call("/Scripting", "org.kde.kwin.Scripting", "loadScript", (path, name), "(ss)")[0]
def unload(name):
    call("/Scripting", "org.kde.kwin.Scripting", "unloadScript", (name,), "(s)")
def run(number):
    try:
        call(objects % number, "org.kde.kwin.Script", "run", None, None)
    except GLib.Error:
        pass
done = threading.Event()
threading.Thread(target=lambda: (sys.stdin.read(), done.set()), daemon=True).start()
load("foreign-held")
print("ready", flush=True)
rounds = 0
while not done.is_set():
    first, second = load("foreign-a"), load("foreign-b")
    run(first)
    run(second)
    unload("foreign-a")
    unload("foreign-b")
    rounds += 1
unload("foreign-held")
print(rounds)
"""


def _env(kwin):
    """What a Python program of the session sees, with this velvane on its path."""
    env = dict(kwin.env)
    for name, value in kwin.velvane_env().items():
        if value is None:
            env.pop(name, None)
        else:
            env[name] = value
    env["PYTHONPATH"] = str(pathlib.Path(velvane.__file__).parent)
    return env


def _velvane_env(kwin):
    """The same for a program that imports velvane: under the sanitizers, with their runtime
    preloaded, as every process that imports velvane needs it."""
    env = _env(kwin)
    if "LD_PRELOAD" in os.environ:
        env["LD_PRELOAD"] = os.environ["LD_PRELOAD"]
    return env


def test_two_velvane_processes_and_a_foreign_script_user_each_get_every_answer(clients, title,
                                                                               tmp_path):
    reason = needed.reason_for(modules=["gi"])
    if reason:
        needed.unavailable(reason)
    kwin = clients.kwin
    clients.open("foot", title)
    expected = velvane.get_finder().get_all_titles()
    assert title in expected
    env = _env(kwin)
    foreign = subprocess.Popen([sys.executable, "-c", FOREIGN, str(tmp_path),
                                clients.kwin.script_object("%d")], env=env,
                               stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    try:
        assert foreign.stdout.readline() == "ready\n", "the foreign script user did not start"
        listers = [subprocess.Popen([sys.executable, "-c", LISTER, str(CALLS), json.dumps(expected)],
                                    env=_velvane_env(kwin), stdout=subprocess.PIPE,
                                    stderr=subprocess.PIPE, text=True)
                   for _ in range(2)]
        try:
            results = [lister.communicate(timeout=CALLS + DEADLINE) for lister in listers]
        finally:
            for lister in listers:
                stop(lister)
        rounds, _ = foreign.communicate(input="", timeout=DEADLINE)
    finally:
        stop(foreign)
    assert foreign.returncode == 0, "the foreign script user failed"
    assert int(rounds) > 0, "the foreign script user never loaded a script"
    for lister, (_, err) in zip(listers, results):
        assert lister.returncode == 0, err
    outcomes = [json.loads(out) for out, _ in results]
    assert outcomes == [[CALLS, None]] * 2, "each velvane's [calls answered, first failure]"
    wait_for(lambda: kwin.loaded_scripts() == [], "KWin to hold no script any more")
    assert not list(kwin.runtime.glob("velvane-kwin-*")), "a script file of velvane's is left"
