# Cross-builds the Windows executables with Debian's mingw-w64 (the POSIX
# threads flavour, package g++-mingw-w64-x86-64-posix):
#
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
#
# Everything is linked statically, so quorin.exe and quorin-inspect.exe run on
# a Windows machine with no DLLs beside them. Where Wine is installed, CTest
# and test discovery run the test executable through it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QUORIN_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${QUORIN_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QUORIN_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${QUORIN_MINGW_TRIPLET}-windres)

# Headers, libraries and packages come from the target's tree only, never
# from the build machine's /usr; programs (Wine, gzip) from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${QUORIN_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# No libstdc++-6.dll, libgcc_s_seh-1.dll or libwinpthread-1.dll to ship.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
  find_program(QUORIN_WINE NAMES wine wine64 wine-stable)
  if(QUORIN_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${QUORIN_WINE})
  endif()
endif()
