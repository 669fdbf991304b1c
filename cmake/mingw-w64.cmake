# Cross build for 64-bit Windows with Debian's MinGW-w64 (g++-mingw-w64-x86-64-posix):
#   cmake -S . -B build-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
# The posix variant of the compiler, because the core's writer thread is a std::thread.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(QVT_MINGW x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${QVT_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QVT_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${QVT_MINGW}-windres)

# Headers and libraries of the target only from the cross root; programs from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${QVT_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The window needs a Qt 6 for Windows (MinGW, 64 bit): QVT_QT_WINDOWS names its folder (the one
# with lib/cmake/Qt6), QT_HOST_PATH a Qt of the same version for this machine (its moc, rcc).
if(QVT_QT_WINDOWS)
    list(APPEND CMAKE_FIND_ROOT_PATH ${QVT_QT_WINDOWS})
    list(APPEND CMAKE_PREFIX_PATH ${QVT_QT_WINDOWS})
endif()

# The C and C++ runtimes and winpthread linked in, so that one .exe runs without DLLs beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# The programs run here under Wine: ctest (and the discovery of the GoogleTest cases) starts them
# through tests/windows/wine.sh.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../tests/windows/wine.sh)
