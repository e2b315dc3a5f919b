# Cross build of the Windows program: 32-bit, console subsystem, standalone.
#
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw-i686.cmake
#
# The compiler is Debian's mingw-w64 for i686 (package g++-mingw-w64-i686).
# Its runtime is linked statically, so the executable needs no DLL beyond
# those that Windows itself ships (KERNEL32, USER32, msvcrt).

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(CPCONV_MINGW_PREFIX i686-w64-mingw32 CACHE STRING "Target triplet of the mingw-w64 cross tools")

set(CMAKE_C_COMPILER ${CPCONV_MINGW_PREFIX}-gcc)
set(CMAKE_CXX_COMPILER ${CPCONV_MINGW_PREFIX}-g++)
set(CMAKE_RC_COMPILER ${CPCONV_MINGW_PREFIX}-windres)

# Look for headers and libraries only in the target's tree, programs only on
# the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${CPCONV_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# -m32 is the compiler's default; stated so a multilib toolchain cannot pick
# 64-bit. -mconsole selects the console subsystem.
# The output replacement resolves the final path of a file
# (GetFinalPathNameByHandleA), which Windows has from Vista (6.0) on, so the
# headers are asked for that version and the executable says it needs it.
set(CMAKE_CXX_FLAGS_INIT "-m32 -D_WIN32_WINNT=0x0600")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-m32 -mconsole -static -static-libgcc -static-libstdc++ \
-Wl,--major-os-version,6,--minor-os-version,0,--major-subsystem-version,6,--minor-subsystem-version,0")
