# Helpers shared by every module's CMakeLists.

# Unity builds (SUITE_UNITY, on by default). Each target compiles its C++ sources in
# batches of SUITE_UNITY_BATCH files, one compiler run per batch: Qt, GoogleTest and the
# standard library are parsed once per batch instead of once per file, which is most of
# a unit's time here (a third of the CPU time of the file-by-file build; batches of 16
# take 10% less again but collide more often). A batch is one translation unit, so in
# the sources of one target:
#   - names with internal linkage (in an anonymous namespace, or `static`) differ, or
#     the later file is marked to compile alone;
#   - a `using namespace` or a #define at file level reaches the files after it in the
#     batch (a name can turn ambiguous, a macro can change a later file);
#   - a static library's batch is one object: linking one of its functions brings in
#     every file of that batch, so two libraries that define the same function (which a
#     file-by-file archive can hide) collide at link time.
# A source that must compile alone is marked beside its target, with the reason:
#   set_source_files_properties(X.cpp PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
# and a target that cannot take batches at all: suite_no_unity(TARGET). Sources with
# COMPILE_OPTIONS or COMPILE_DEFINITIONS of their own always compile alone.
# -DSUITE_UNITY=OFF builds file by file. Each file still includes what it uses: a batch
# can hide a missing include, which that build shows.
option(SUITE_UNITY "Compile each target's sources in batches (unity build)" ON)
set(SUITE_UNITY_BATCH 8 CACHE STRING "Sources per unity batch")
if(SUITE_UNITY)
  set(CMAKE_UNITY_BUILD ON)
  set(CMAKE_UNITY_BUILD_BATCH_SIZE ${SUITE_UNITY_BATCH})
endif()

# suite_no_unity(TARGET...): these targets compile file by file (see above).
function(suite_no_unity)
  set_target_properties(${ARGN} PROPERTIES UNITY_BUILD OFF)
endfunction()

# suite_test(NAME SOURCES... [LIBS ...] [LABELS ...] [ENV ...] [TIMEOUT SECONDS])
# One GoogleTest program per component, in the program folder so that it finds
# the suite's modules the same way the suite does.
#
# Labels that change how scripts/test treats a program:
#   sanitize     the program also runs in the AddressSanitizer/UBSan tree. That tree
#                builds and runs only these programs (target `sanitize_tests`,
#                `ctest -L "^sanitize$"`). A program joins by adding `LABELS sanitize`
#                when it drives code that reads outside input: network and packet
#                parsers, protocol clients and servers, file-format readers, downloaded
#                lists and patches, replies from the classroom server. Widget-only
#                programs stay out.
#   no-sanitize  never runs under the sanitizers (Qt WebEngine, LibreOffice children).
#   heavy        runs many processes or threads of its own (LibreOffice, Qt WebEngine):
#                it takes two test slots, so on a two-core machine it runs alone and is
#                started early.
# A timeout only ends a program that hangs, so it leaves room for a busy two-core machine:
# the SECONDS given are what the program may take on a quiet one, and the test's timeout
# is three times that (a program that hangs costs that much more time, nothing else).
# Under the sanitizers every timeout is doubled again: the instrumented code runs slower.
#
# With SUITE_SANITIZED_APART (scripts/test's normal tree), a program labelled `sanitize`
# is left out of the normal tree's build and test run: the sanitizer tree builds and
# runs it, so the suite compiles and runs each program once. The target still exists
# (built on request), so a folder's own settings for it keep working.
option(SUITE_SANITIZED_APART "Leave the programs labelled sanitize to the sanitizer tree" OFF)
function(suite_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;LABELS;ENV" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE GTest::gtest GTest::gtest_main Threads::Threads ${T_LIBS})
  set_property(GLOBAL APPEND PROPERTY SUITE_TEST_PROGRAMS ${name})
  if("sanitize" IN_LIST T_LABELS)
    set_property(GLOBAL APPEND PROPERTY SUITE_SANITIZE_TESTS ${name})
  endif()
  if(SUITE_SANITIZED_APART AND NOT SUITE_SANITIZE AND "sanitize" IN_LIST T_LABELS
     AND NOT "no-sanitize" IN_LIST T_LABELS)
    set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL ON)
    return()
  endif()
  add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${SUITE_BIN_DIR})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  math(EXPR T_TIMEOUT "${T_TIMEOUT} * 3")
  if(SUITE_SANITIZE)
    math(EXPR T_TIMEOUT "${T_TIMEOUT} * 2")
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;SUITE_SOURCE_DIR=${CMAKE_SOURCE_DIR};${T_ENV}")
  if(T_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}")
  endif()
  # ctest starts the tests of higher COST first; a tree's own history of run times
  # (Testing/Temporary/CTestCostData.txt) takes its place once it has one. On a fresh
  # tree the longest programs known (SUITE_TEST_SECONDS) start first, so that the run does
  # not end on one long program alone; heavy programs, which take two slots, before them.
  get_property(_seconds GLOBAL PROPERTY SUITE_TEST_SECONDS_${name})
  if(NOT _seconds)
    set(_seconds 0)
  endif()
  if("heavy" IN_LIST T_LABELS)
    math(EXPR _seconds "1000 + ${_seconds}")
    set_tests_properties(${name} PROPERTIES PROCESSORS 2)
  endif()
  if(_seconds GREATER 0)
    set_tests_properties(${name} PROPERTIES COST ${_seconds})
  endif()
endfunction()

# The wall time in seconds of the longest test programs in a whole run of scripts/test,
# cold on two cores beside a busy machine (the time each line of the run shows), for
# the order above. A program missing here starts after these (heavy ones before).
set(SUITE_TEST_SECONDS
  scnlib_held_up_tests=578
  framewick_held_up_tests=565
  quillpadhost_tests=556
  inkvale_x_run_tests=460
  slatehall_tests=211
  freshet_update_run_tests=198
  slatehall_web_view_tests=155
  inkvale_walk_tests=139
  planiform_page_tests=132
  planiform_viewer_tests=107
  slatehall_convert_office_tests=105
  slatehall_convert_tests=83
  readme_walk_tests=81)
foreach(_entry IN LISTS SUITE_TEST_SECONDS)
  string(REPLACE "=" ";" _pair "${_entry}")
  list(GET _pair 0 _test)
  list(GET _pair 1 _time)
  set_property(GLOBAL PROPERTY SUITE_TEST_SECONDS_${_test} ${_time})
endforeach()

# suite_benchmark(NAME SOURCES... [LIBS ...]): a Google Benchmark program. Built only
# with SUITE_BENCHMARKS (off in the test trees), in the -O2 tree of scripts/bench.
function(suite_benchmark name)
  if(NOT SUITE_BENCHMARKS)
    return()
  endif()
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE benchmark::benchmark Threads::Threads ${B_LIBS})
  set_property(GLOBAL APPEND PROPERTY SUITE_BENCHMARK_PROGRAMS ${name})
endfunction()

# suite_fuzzer(NAME SOURCES... [LIBS ...]): a libFuzzer target, built with clang when
# SUITE_FUZZ is on; scripts/fuzz runs each for a bounded time.
function(suite_fuzzer name)
  if(NOT SUITE_FUZZ)
    return()
  endif()
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${F_SOURCES})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  set_property(GLOBAL APPEND PROPERTY SUITE_FUZZERS ${name})
endfunction()

# suite_add_subfolders(): in a folder that groups deliverables (net/, kits/, ...),
# adds every sub-folder that has a CMakeLists.txt.
function(suite_add_subfolders)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# Precompiled headers (SUITE_PCH: on with clang, off with GCC). A unit spends much of its
# time on the same system headers: Qt Widgets/Gui/Core, GoogleTest and the standard
# library. Clang loads a precompiled header lazily, only the declarations a unit uses:
# a unit with widgets and tests compiles in about half the CPU time, a light one loses
# nothing. GCC maps the whole header (100 to 200 MB) into every unit, 2 to 5 s of system
# time each: on two cores a light unit lost as much as a heavy one saved. Three
# shared headers are compiled once per build tree and reused by every target of the
# kind they fit, decided from what the target links (directly or through the public
# links of its libraries):
#   suite_pch_qt_gtest  Qt Widgets and GoogleTest: test programs and fixtures with widgets
#   suite_pch_qt        Qt Widgets: libraries and programs with widgets
#   suite_pch_gtest     GoogleTest: test programs without Qt
# A header is reusable only with the same code-generation options (position-independent
# code, sanitizers) and no macro the unit defines differently. Each one is built by a
# target that links the same imported targets as its users, and as a program where its
# users are programs. The macros a header sees are the QT_*_LIB ones its users share and
# GTEST_HAS_PTHREAD; a unit may define more (Qt Test's QT_TESTCASE_* paths, which differ
# per program, are why no header is built with Qt Test). Clang refuses a header that does
# not fit with an error; GCC ignores it with a -Winvalid-pch warning. Targets that fit
# none of them (libraries without Qt, C sources) build without. Each unit still includes
# what it uses; the GCC trees, built without, keep that honest.
set(_SUITE_PCH_STD <algorithm> <chrono> <filesystem> <functional> <map> <memory> <mutex>
  <optional> <string> <string_view> <thread> <vector>)
set(_SUITE_PCH_QT <QApplication> <QDialog> <QDir> <QElapsedTimer> <QFileInfo> <QImage>
  <QKeyEvent> <QMouseEvent> <QPainter> <QPointer> <QString> <QThread> <QTimer> <QUrl>
  <QWidget>)
set(_SUITE_PCH_GTEST <gtest/gtest.h>)

# Sets ${out} to TRUE when `item` (a target or link item) brings `wanted` into the
# compile of its user: the item itself, or anything on its public link interface.
function(_suite_links_to item wanted out)
  set(${out} FALSE PARENT_SCOPE)
  set(seen "")
  set(stack ${item})
  while(stack)
    list(POP_BACK stack cur)
    if(cur STREQUAL wanted)
      set(${out} TRUE PARENT_SCOPE)
      return()
    endif()
    if(cur MATCHES "^\\$<" OR NOT TARGET ${cur} OR cur IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${cur})
    get_target_property(next ${cur} INTERFACE_LINK_LIBRARIES)
    if(next)
      list(APPEND stack ${next})
    endif()
  endwhile()
endfunction()

function(_suite_collect_targets dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    _suite_collect_targets(${sub} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

function(_suite_pch_target name kind)
  set(src ${CMAKE_BINARY_DIR}/pch/${name}.cpp)
  if(NOT EXISTS ${src})
    file(WRITE ${src} "// Holds the shared precompiled header ${name}.\n")
  endif()
  if(kind STREQUAL "program")
    # Written only when its text changes: a new time stamp at every configure would
    # rebuild the shared header's units, and all that use them, at every scripts/test.
    file(CONFIGURE OUTPUT ${src}.main.cpp CONTENT "int main() { return 0; }\n")
    add_executable(${name} ${src} ${src}.main.cpp)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/pch)
  else()
    add_library(${name} OBJECT ${src})
  endif()
  target_link_libraries(${name} PRIVATE ${ARGN})
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    # Without its build time in the header, the header's bytes depend only on its
    # sources, so the compiler cache can match the units that use it.
    target_compile_options(${name} PRIVATE "SHELL:-Xclang -fno-pch-timestamp")
  endif()
endfunction()

function(suite_precompile_headers)
  if(NOT SUITE_PCH OR NOT CMAKE_CXX_COMPILER_ID MATCHES "^(GNU|Clang)$")
    return()
  endif()
  find_package(Qt6 REQUIRED COMPONENTS Widgets)
  _suite_pch_target(suite_pch_qt_gtest library Qt6::Widgets GTest::gtest Threads::Threads)
  target_precompile_headers(suite_pch_qt_gtest PRIVATE ${_SUITE_PCH_STD} ${_SUITE_PCH_QT} ${_SUITE_PCH_GTEST})
  _suite_pch_target(suite_pch_qt library Qt6::Widgets)
  target_precompile_headers(suite_pch_qt PRIVATE ${_SUITE_PCH_STD} ${_SUITE_PCH_QT})
  _suite_pch_target(suite_pch_gtest program GTest::gtest Threads::Threads)
  target_precompile_headers(suite_pch_gtest PRIVATE ${_SUITE_PCH_STD} ${_SUITE_PCH_GTEST})

  _suite_collect_targets(${CMAKE_SOURCE_DIR} targets)
  foreach(t IN LISTS targets)
    if(t MATCHES "^suite_pch_")
      continue()
    endif()
    get_target_property(type ${t} TYPE)
    if(NOT type MATCHES "^(EXECUTABLE|SHARED_LIBRARY|MODULE_LIBRARY|STATIC_LIBRARY|OBJECT_LIBRARY)$")
      continue()
    endif()
    get_target_property(own ${t} PRECOMPILE_HEADERS)
    get_target_property(reuse ${t} PRECOMPILE_HEADERS_REUSE_FROM)
    get_target_property(sources ${t} SOURCES)
    if(own OR reuse OR NOT sources MATCHES "\\.(cpp|cc|cxx)(;|$)" OR sources MATCHES "\\.c(;|$)")
      continue()
    endif()
    get_target_property(links ${t} LINK_LIBRARIES)
    if(NOT links)
      continue()
    endif()
    set(widgets FALSE)
    set(qt FALSE)
    set(gtest FALSE)
    foreach(l IN LISTS links)
      _suite_links_to(${l} Qt6::Widgets w)
      _suite_links_to(${l} Qt6::Core q)
      _suite_links_to(${l} GTest::gtest g)
      if(w)
        set(widgets TRUE)
      endif()
      if(q)
        set(qt TRUE)
      endif()
      if(g)
        set(gtest TRUE)
      endif()
    endforeach()
    if(widgets AND gtest)
      target_precompile_headers(${t} REUSE_FROM suite_pch_qt_gtest)
    elseif(widgets)
      target_precompile_headers(${t} REUSE_FROM suite_pch_qt)
    elseif(gtest AND NOT qt AND type STREQUAL "EXECUTABLE")
      target_precompile_headers(${t} REUSE_FROM suite_pch_gtest)
    endif()
  endforeach()
endfunction()
