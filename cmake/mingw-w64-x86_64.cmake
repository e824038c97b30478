# Cross build for 64-bit Windows with Debian's MinGW-w64 compilers (the POSIX-threads flavour,
# which std::thread and std::mutex need).  The libraries built for Windows by
# scripts/windows-deps.sh (libusb, GoogleTest, libcurl's headers) are found in
# build/windows-deps; nothing of the build machine's own libraries is taken.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TAV_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TAV_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TAV_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${TAV_MINGW_TRIPLET}-windres)

# The folder the dependencies were built into; the preset passes it, a direct use of the
# toolchain file gets the default beside the source.
if(NOT TAV_WINDOWS_DEPS)
  get_filename_component(TAV_WINDOWS_DEPS "${CMAKE_CURRENT_LIST_DIR}/../build/windows-deps" ABSOLUTE)
endif()
set(TAV_WINDOWS_DEPS "${TAV_WINDOWS_DEPS}" CACHE PATH "Libraries built for Windows")

set(CMAKE_FIND_ROOT_PATH /usr/${TAV_MINGW_TRIPLET} ${TAV_WINDOWS_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config sees only the Windows libraries.
set(ENV{PKG_CONFIG_LIBDIR} "${TAV_WINDOWS_DEPS}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

# Test programs run under Wine when CTest runs them.
find_program(TAV_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(TAV_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TAV_WINE})
endif()
