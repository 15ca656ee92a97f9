"""Any UTF-16 code units as a window title come back as the text Win32 would convert them to."""

from hypothesis import given, settings
from hypothesis import strategies as st

import velvane
import velvane_desktop

# Surrogates and NULs drawn often: they are where a conversion goes wrong.
UNITS = st.lists(
    st.one_of(st.integers(0, 0xFFFF), st.integers(0xD800, 0xDFFF), st.just(0), st.integers(1, 0x7F)),
    max_size=300,
)


def expected_title(units):
    """Units before the first NUL, each unpaired surrogate as U+FFFD."""
    if 0 in units:
        units = units[: units.index(0)]
    text, i = [], 0
    while i < len(units):
        unit = units[i]
        pair = i + 1 < len(units) and 0xD800 <= unit <= 0xDBFF and 0xDC00 <= units[i + 1] <= 0xDFFF
        if pair:
            text.append(chr(0x10000 + ((unit - 0xD800) << 10) + (units[i + 1] - 0xDC00)))
            i += 2
            continue
        text.append("\ufffd" if 0xD800 <= unit <= 0xDFFF else chr(unit))
        i += 1
    return "".join(text)


@settings(max_examples=300)
@given(units=UNITS, shorter=st.integers(0, 10))
def test_title_of_any_code_units(units, shorter):
    velvane_desktop.reset()
    handle = velvane_desktop.create("placeholder")
    (window,) = velvane.get_finder().get_all_windows()
    velvane_desktop.set_title_units(handle, units)
    title = window.get_title()
    assert title == expected_title(units)
    title.encode("utf-8")
    # A window whose text shrank after its length was read converts only what is there.
    kept = units[: max(0, len(units) - shorter)]
    velvane_desktop.retitle_before(handle, "GetWindowTextW", expected_title(kept))
    assert window.get_title() == expected_title(kept)
    velvane_desktop.reset()
