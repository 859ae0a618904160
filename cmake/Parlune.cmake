# Small helpers so each folder's CMakeLists.txt stays a few lines long.

# add_subdirectory for every direct child of `dir` that holds a CMakeLists.txt (tests/support excluded:
# it is added first, by the top level).
function(parlune_add_subdirs dir)
  file(GLOB children LIST_DIRECTORIES true ${CMAKE_SOURCE_DIR}/${dir}/*)
  list(SORT children)
  foreach(child ${children})
    get_filename_component(name ${child} NAME)
    if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt AND NOT "${dir}/${name}" STREQUAL "tests/support")
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# Warnings for our own code only.
function(parlune_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
endfunction()

# parlune_library(<target> [SOURCES files...] [LIBS libs...])
# Without SOURCES, every .cpp and .h directly in the calling folder is taken. The folder's parent (src/)
# is the include root, so headers are included as "core/Paths.h".
function(parlune_library target)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_SOURCES)
    file(GLOB ARG_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  endif()
  add_library(${target} STATIC ${ARG_SOURCES})
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${target} PUBLIC ${ARG_LIBS})
  parlune_warnings(${target})
endfunction()

# The desktop tests run side by side, as many at once as the desktop resource has slots in
# tests/desktop-slots.json (the resource spec the test presets hand ctest).
file(READ ${CMAKE_CURRENT_LIST_DIR}/../tests/desktop-slots.json parlune_desktop_spec)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/../tests/desktop-slots.json)
string(JSON PARLUNE_DESKTOP_SLOTS GET "${parlune_desktop_spec}" local 0 desktop 0 slots)

# parlune_test(<name> [GUI] [XVFB] [WAYLAND] [ALONE filter] [SOURCES files...] [LIBS libs...] [LABELS labels...]
#              [TIMEOUT s])
# One GoogleTest binary; each test case runs as its own ctest entry (own process, own fresh home).
# GUI gives the tests an offscreen QApplication; XVFB gives them a QApplication on a private X server
# (with the rest of the desktop rig) that the test main starts before Qt connects. WAYLAND tests start
# the Wayland rig themselves (WaylandDesktop) beside an offscreen QApplication. Both take one of the
# desktop's slots; the test cases ALONE names (a GoogleTest filter: patterns joined by ':') take all of
# them, for what measures time or pins CPUs and must not share the machine with other desktops.
function(parlune_test name)
  cmake_parse_arguments(ARG "GUI;XVFB;WAYLAND" "TIMEOUT;ALONE" "SOURCES;LIBS;LABELS" ${ARGN})
  if(NOT ARG_SOURCES)
    file(GLOB ARG_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  if(ARG_XVFB)
    target_link_libraries(${name} PRIVATE parlune_test_main_desktop)
  elseif(ARG_GUI OR ARG_WAYLAND)
    target_link_libraries(${name} PRIVATE parlune_test_main_gui)
  else()
    target_link_libraries(${name} PRIVATE parlune_test_main_core)
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/src)
  parlune_warnings(${name})
  target_compile_definitions(${name} PRIVATE PARLUNE_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    PARLUNE_BINARY_DIR="${CMAKE_BINARY_DIR}")
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  if(NOT (ARG_XVFB OR ARG_WAYLAND))
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
      PROPERTIES TIMEOUT ${ARG_TIMEOUT} LABELS "${ARG_LABELS}")
    return()
  endif()
  # Each desktop test starts its own X server (on a display it picks free), window manager, buses and
  # runtime folder, so a few share the machine. Many of them starting at once on a loaded machine were
  # seen to leave a client's windows unexposed, so no more run at once than the desktop has slots.
  # One label only: PROPERTIES is a flat list of names and values, where a second label would be read as
  # a property's name and what follows it lost.
  set(shared)
  if(ARG_ALONE)
    set(shared TEST_FILTER "-${ARG_ALONE}")
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 TEST_FILTER "${ARG_ALONE}"
      PROPERTIES TIMEOUT ${ARG_TIMEOUT} LABELS desktop RESOURCE_GROUPS "desktop:${PARLUNE_DESKTOP_SLOTS}")
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 ${shared}
    PROPERTIES TIMEOUT ${ARG_TIMEOUT} LABELS desktop RESOURCE_GROUPS desktop:1)
endfunction()

# parlune_targets_below(<result> <dir>): the targets made in `dir` (absolute, added already) and in every
# folder added below it.
function(parlune_targets_below result dir)
  set(dirs ${dir})
  set(found)
  while(dirs)
    list(POP_FRONT dirs next)
    get_property(subdirs DIRECTORY ${next} PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subdirs})
    get_property(targets DIRECTORY ${next} PROPERTY BUILDSYSTEM_TARGETS)
    list(APPEND found ${targets})
  endwhile()
  set(${result} ${found} PARENT_SCOPE)
endfunction()
