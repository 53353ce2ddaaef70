# Cross-compiling for 64-bit Windows with Debian's mingw-w64 (the POSIX
# thread model, so that std::thread and std::mutex exist). Programs are
# linked statically, so Wine runs them without looking for the compiler's
# DLLs.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(prefixe x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${prefixe}-gcc-posix)
set(CMAKE_CXX_COMPILER ${prefixe}-g++-posix)
set(CMAKE_RC_COMPILER ${prefixe}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${prefixe})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
# Lets CTest and gtest_discover_tests run the programs.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
