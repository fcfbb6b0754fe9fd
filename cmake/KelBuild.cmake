# Shared build rules for every configuration.

set(KEL_WINDOWS OFF)
if(KEL_TARGET STREQUAL "win64" OR KEL_TARGET STREQUAL "win32")
  set(KEL_WINDOWS ON)
endif()

add_compile_options(-Wall -Wextra)
# The 32-bit build is never run here: its warnings are all it can tell.
if(KEL_TARGET STREQUAL "win32")
  add_compile_options(-Werror)
endif()
if(KEL_WINDOWS)
  # Windows programs are linked statically: nothing to ship beside the .exe.
  add_link_options(-static -static-libgcc -static-libstdc++)
  add_compile_definitions(WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0501)
endif()

set(KEL_SAN_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)

# Marks a target as built with the sanitizers when the native test build asks for them.
function(kel_sanitize target)
  if(KEL_TARGET STREQUAL "native" AND KEL_SANITIZE)
    target_compile_options(${target} PRIVATE ${KEL_SAN_FLAGS})
    target_link_options(${target} PRIVATE ${KEL_SAN_FLAGS})
  endif()
endfunction()

# A portable core library. Natively it comes twice: NAME (sanitized, for the
# tests) and NAME_fast (plain optimised, for the benchmarks).
# kel_core_library(NAME SOURCES ... [DEPS lib ...])
function(kel_core_library name)
  cmake_parse_arguments(K "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${K_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${K_DEPS})
  if(KEL_TARGET STREQUAL "native" AND KEL_SANITIZE)
    target_compile_options(${name} PUBLIC ${KEL_SAN_FLAGS})
    target_link_options(${name} PUBLIC ${KEL_SAN_FLAGS})
  endif()
  if(KEL_TARGET STREQUAL "native")
    set(fast_deps)
    foreach(d ${K_DEPS})
      if(TARGET ${d}_fast)
        list(APPEND fast_deps ${d}_fast)
      else()
        list(APPEND fast_deps ${d})
      endif()
    endforeach()
    add_library(${name}_fast STATIC EXCLUDE_FROM_ALL ${K_SOURCES})
    target_include_directories(${name}_fast PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name}_fast PUBLIC ${fast_deps})
    target_compile_options(${name}_fast PRIVATE -O3)
  endif()
endfunction()

# GoogleTest: the system package natively, built from Debian's sources for mingw.
if(KEL_WINDOWS)
  set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
else()
  find_package(GTest REQUIRED)
endif()
include(GoogleTest)

# A GoogleTest program; every test case becomes one CTest test. Under mingw
# the cases run through CMAKE_CROSSCOMPILING_EMULATOR (Wine). The win32
# build is compiled and linked but never run.
# kel_add_gtest(NAME SOURCES ... LIBS ... [LABELS ...])
# DESKTOP: the tests show windows on the shared X display. Windows of tests
# running side by side take the focus from each other (a pop-up menu closes
# when its owner loses it), so such tests run one at a time.
function(kel_add_gtest name)
  cmake_parse_arguments(K "DESKTOP" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${K_SOURCES})
  target_link_libraries(${name} PRIVATE ${K_LIBS} GTest::gtest GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  kel_sanitize(${name})
  # Every pair is spelled out: an empty value would drop from the list and
  # shift the names and values after it.
  set(props TIMEOUT 300 ENVIRONMENT KEL_GTEST=1)
  if(K_LABELS)
    list(APPEND props LABELS "${K_LABELS}")
  endif()
  if(K_DESKTOP)
    list(APPEND props RESOURCE_LOCK desktop)
  endif()
  if(NOT KEL_TARGET STREQUAL "win32")
    gtest_discover_tests(${name}
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 60
      PROPERTIES ${props}
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  endif()
endfunction()

# libgcrypt: the reference the native tests and benchmarks compare against.
if(KEL_TARGET STREQUAL "native")
  find_package(PkgConfig QUIET)
  if(PKG_CONFIG_FOUND)
    pkg_check_modules(GCRYPT QUIET IMPORTED_TARGET libgcrypt)
  endif()
  add_library(kel_gcrypt INTERFACE)
  if(GCRYPT_FOUND)
    target_link_libraries(kel_gcrypt INTERFACE PkgConfig::GCRYPT)
  else()
    find_library(GCRYPT_LIBRARY gcrypt REQUIRED)
    target_link_libraries(kel_gcrypt INTERFACE ${GCRYPT_LIBRARY})
  endif()
endif()

# A missing tool is a configure error: the tests that need it must never
# drop out of the run. Each entry is VARIABLE:program:Debian-package.
#   kel_require_programs("what needs them" KEL_NASM:nasm:nasm ...)
function(kel_require_programs what)
  foreach(tool ${ARGN})
    string(REPLACE ":" ";" parts ${tool})
    list(GET parts 0 var)
    list(GET parts 1 prog)
    list(GET parts 2 package)
    find_program(${var} ${prog} NO_CMAKE_FIND_ROOT_PATH)
    if(NOT ${var})
      message(FATAL_ERROR "${prog} not found: ${what} needs it (Debian package ${package})")
    endif()
  endforeach()
endfunction()

# The native libgcrypt reader of ".cry" files, called by Windows tests under
# Wine. The native build may come after this one in the same run, so a
# missing reader is no configure error: the tests using it fail instead.
if(KEL_WINDOWS)
  cmake_path(SET kel_default_reader NORMALIZE "${CMAKE_BINARY_DIR}/../native/tests/cryfile/cry_gcrypt_read")
  set(KEL_GCRYPT_READER "${kel_default_reader}" CACHE FILEPATH
      "Unix path of the native cry_gcrypt_read the Wine tests call")
endif()

# kel_use_gcrypt_reader(target): the target may use tests/support/CryCrossCheck.h.
function(kel_use_gcrypt_reader target)
  target_compile_definitions(${target} PRIVATE KEL_GCRYPT_READER="${KEL_GCRYPT_READER}")
endfunction()
