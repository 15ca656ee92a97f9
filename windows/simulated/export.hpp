// Marks what the simulated desktop's shared library offers to the modules that load it.
#pragma once

// The project builds with hidden visibility; the desktop must be one instance shared by the
// backend under test and the module that populates it, so its interface stays public.
#define VELVANE_SIMULATED_API __attribute__((visibility("default")))
