# Cross-builds 64-bit Windows programs with MinGW-w64 (Debian: g++-mingw-w64-x86-64).
# The programs are linked statically and need no DLL beyond Windows' own.
# Where Wine is installed, ctest runs the test programs through it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

# The POSIX thread model: GoogleTest needs std::mutex, which the win32 model
# of this GCC lacks. Static linking keeps its runtime inside each program.
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

find_program(D88_WINE NAMES wine64 wine PATHS /usr/lib/wine /usr/lib64/wine)
if(D88_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${D88_WINE})
endif()
