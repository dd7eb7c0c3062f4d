# What the system offers the terminal platform, written to platform/config.h
# in the build folder. Each call the platform would rather use is looked for;
# where one is missing (macOS, the BSDs), the POSIX stand-in in compat.cpp is
# built instead. ORLESK_FALLBACKS builds every stand-in even where the better
# call exists, so that they are built and tested on Linux too, and compiles
# the terminal platform as strict POSIX, without the C library's extensions.
option(ORLESK_FALLBACKS "Build every POSIX stand-in, as on a system without the Linux calls" OFF)

include(CheckCXXSymbolExists)
include(CheckCXXSourceCompiles)
include(CheckStructHasMember)
include(CheckLinkerFlag)

# Files and the calendar in 64 bits wherever the C library has them (a
# 32-bit machine): readdir on large inode numbers, and the time past 2038.
# Libraries without them ignore both.
add_compile_definitions(_FILE_OFFSET_BITS=64 _TIME_BITS=64)

set(ORLESK_SYSTEM_CHECKS TIMER_CREATE CLOCK_NANOSLEEP PPOLL SIGRT ST_MTIM ST_MTIMESPEC FDATASYNC)
set(ORLESK_COMPAT_LIBS "")
set(ORLESK_STRICT_POSIX "")
if(ORLESK_FALLBACKS)
  foreach(c ${ORLESK_SYSTEM_CHECKS})
    set(ORLESK_HAVE_${c} 0)
  endforeach()
  set(ORLESK_USE_PROC 0)
  set(ORLESK_AS_NEEDED "")
  # As a linker without it would: every library named is needed, which the
  # lean_binary test then sees.
  check_linker_flag(CXX "LINKER:--no-as-needed" ORLESK_HAVE_NO_AS_NEEDED)
  if(ORLESK_HAVE_NO_AS_NEEDED)
    set(ORLESK_FORCE_ALL_NEEDED "LINKER:--no-as-needed")
  endif()
  # The C++ compilers define _GNU_SOURCE for their own library; undone here.
  set(ORLESK_STRICT_POSIX -U_GNU_SOURCE -D_POSIX_C_SOURCE=200809L -pedantic-errors)
else()
  check_cxx_symbol_exists(timer_create ctime ORLESK_HAVE_TIMER_CREATE)
  if(NOT ORLESK_HAVE_TIMER_CREATE)
    # Older C libraries keep the timers in librt.
    set(CMAKE_REQUIRED_LIBRARIES rt)
    check_cxx_symbol_exists(timer_create ctime ORLESK_HAVE_TIMER_CREATE_IN_RT)
    unset(CMAKE_REQUIRED_LIBRARIES)
    if(ORLESK_HAVE_TIMER_CREATE_IN_RT)
      set(ORLESK_HAVE_TIMER_CREATE 1)
      list(APPEND ORLESK_COMPAT_LIBS rt)
    endif()
  endif()
  check_cxx_symbol_exists(clock_nanosleep ctime ORLESK_HAVE_CLOCK_NANOSLEEP)
  check_cxx_symbol_exists(ppoll poll.h ORLESK_HAVE_PPOLL)
  check_cxx_symbol_exists(fdatasync unistd.h ORLESK_HAVE_FDATASYNC)
  check_cxx_symbol_exists(SIGRTMIN csignal ORLESK_HAVE_SIGRT)
  check_struct_has_member("struct stat" st_mtim sys/stat.h ORLESK_HAVE_ST_MTIM LANGUAGE CXX)
  if(NOT ORLESK_HAVE_ST_MTIM)
    check_struct_has_member("struct stat" st_mtimespec sys/stat.h ORLESK_HAVE_ST_MTIMESPEC LANGUAGE CXX)
  endif()
  # /proc is looked for when the game runs; where it is missing, so is the file.
  set(ORLESK_USE_PROC 1)
  # What keeps the game from loading the C++ runtime it never calls.
  check_linker_flag(CXX "LINKER:--as-needed" ORLESK_HAVE_AS_NEEDED)
  if(ORLESK_HAVE_AS_NEEDED)
    set(ORLESK_AS_NEEDED "LINKER:--as-needed")
  elseif(APPLE)
    check_linker_flag(CXX "LINKER:-dead_strip_dylibs" ORLESK_HAVE_DEAD_STRIP_DYLIBS)
    if(ORLESK_HAVE_DEAD_STRIP_DYLIBS)
      set(ORLESK_AS_NEEDED "LINKER:-dead_strip_dylibs")
    endif()
  endif()
endif()

configure_file(${CMAKE_CURRENT_LIST_DIR}/../src/platform/config.h.in
  ${CMAKE_BINARY_DIR}/gen/platform/config.h)
set(ORLESK_GEN_INCLUDE ${CMAKE_BINARY_DIR}/gen)

set(ORLESK_MISSING "")
foreach(c ${ORLESK_SYSTEM_CHECKS})
  if(NOT ORLESK_HAVE_${c} AND NOT (c STREQUAL "ST_MTIMESPEC" AND ORLESK_HAVE_ST_MTIM))
    list(APPEND ORLESK_MISSING ${c})
  endif()
endforeach()
if(NOT ORLESK_USE_PROC)
  list(APPEND ORLESK_MISSING PROC)
endif()
if(NOT ORLESK_AS_NEEDED)
  list(APPEND ORLESK_MISSING AS_NEEDED)
endif()
if(ORLESK_MISSING)
  string(REPLACE ";" " " ORLESK_MISSING "${ORLESK_MISSING}")
  message(STATUS "POSIX stand-ins for: ${ORLESK_MISSING}")
endif()
