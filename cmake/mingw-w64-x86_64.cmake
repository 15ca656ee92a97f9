# Cross-builds velvane's C++ libraries and tests as 64-bit Windows programs with mingw-w64
# (Debian's posix-threads variant), and runs them under Wine through ctest:
#   cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
#         -DVELVANE_PYTHON=OFF -DVELVANE_TESTS=ON
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(velvane_mingw x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${velvane_mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${velvane_mingw}-g++-posix)
set(CMAKE_RC_COMPILER ${velvane_mingw}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${velvane_mingw})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# A static runtime: the programs need no mingw DLLs beside them, under Wine or on Windows.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

find_program(VELVANE_WINE NAMES wine wine64)
if(VELVANE_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VELVANE_WINE})
endif()
