"""The module as a whole: namespace, docstrings, the version check and re-import."""

import pathlib
import shutil
import subprocess
import sys

import pytest

import needed
import velvane


def test_docstrings_of_module_and_submodules():
    assert velvane.__doc__ == (
        "Python bindings for velvane library\n\nThe velvane library solves the problem of "
        "working with a graphical shell on different operating systems."
    )
    assert velvane.geometry.__doc__ == "classes for work with geometry"
    assert velvane.exceptions.__doc__ == "exception classes"


def test_submodules_are_importable_by_their_dotted_names():
    import velvane.exceptions
    from velvane.geometry import Size

    assert sys.modules["velvane.geometry"] is velvane.geometry
    assert sys.modules["velvane.exceptions"] is velvane.exceptions
    assert Size is velvane.geometry.Size


@pytest.mark.parametrize(
    "name", ["Point", "Size", "QuadPoints", "InvalidSizeException", "WindowDoesNotValidException"]
)
def test_values_and_errors_live_only_in_their_submodules(name):
    assert not hasattr(velvane, name)


def test_top_level_namespace():
    public = {n for n in dir(velvane) if not n.startswith("_")}
    assert public == {"geometry", "exceptions", "Window", "Finder", "get_finder"}


def test_reimport_gives_the_same_module_and_registers_nothing_twice():
    before = velvane.geometry.Point, velvane.exceptions.WindowDoesNotFoundException
    del sys.modules["velvane"]
    import velvane as again

    assert again is velvane
    assert (again.geometry.Point, again.exceptions.WindowDoesNotFoundException) == before


def _module_file():
    return pathlib.Path(velvane.__file__)


def test_only_the_init_function_is_exported():
    nm = subprocess.run(
        ["nm", "-D", "--defined-only", _module_file()], capture_output=True, text=True, check=True
    )
    symbols = [line.split()[-1] for line in nm.stdout.splitlines() if line.strip()]
    assert symbols == ["PyInit_velvane"]


@pytest.mark.parametrize("python", ["python3.13", "python3.15"])
def test_other_interpreters_refuse_the_module(python, tmp_path):
    interpreter = shutil.which(python)
    if interpreter is None:
        needed.unavailable(needed.reason_for([python]))
    shutil.copy(_module_file(), tmp_path / "velvane.so")
    probe = "import sys\ntry:\n import velvane\nexcept ImportError as e:\n print(e)\n print(sys.version)"
    result = subprocess.run(
        [interpreter, "-c", probe], cwd=tmp_path, capture_output=True, text=True, check=True
    )
    message, version = result.stdout.split("\n", 1)
    assert message == (
        "Python version mismatch: module was compiled for Python 3.14, but the interpreter "
        f"version is incompatible: {version.rstrip()}."
    )


def test_the_plainly_named_module_loads_in_this_interpreter(tmp_path):
    shutil.copy(_module_file(), tmp_path / "velvane.so")
    result = subprocess.run(
        [sys.executable, "-c", "import velvane; print(velvane.__file__)"],
        cwd=tmp_path, capture_output=True, text=True, check=True,
    )
    assert result.stdout.strip() == str(tmp_path / "velvane.so")


def test_sub_interpreters_refuse_the_module():
    missing = needed.reason_for(modules=["concurrent.interpreters"])
    if missing:
        needed.unavailable(missing)
    import concurrent.interpreters as interpreters
    interpreter = interpreters.create()
    try:
        interpreter.exec(f"import sys; sys.path.insert(0, {str(_module_file().parent)!r})")
        refusal = "does not support loading in subinterpreters"
        with pytest.raises(interpreters.ExecutionFailed, match=refusal):
            interpreter.exec("import velvane")
    finally:
        interpreter.close()
