# Helpers that every subsystem folder uses.
#
# tess_subsystem(<name> [DEPS <subsystems...>] [LIBS <external targets...>] [UI_LIBS <targets...>])
#   builds src/<name>/**/*.cpp (everything outside ui/) into the static library <name>,
#   and src/<name>/ui/**/*.cpp, when present, into <name>_ui, which links Qt and <name>.
set(TESS_QT_PCH_HEADERS <QtCore> <QtGui> <QtWidgets>)

function(tess_subsystem name)
  cmake_parse_arguments(ARG "" "" "DEPS;LIBS;UI_DEPS;UI_LIBS" ${ARGN})
  set(dir ${CMAKE_CURRENT_SOURCE_DIR}/${name})
  if(NOT EXISTS ${dir})
    return()  # a subsystem folder exists only once it has code
  endif()
  file(GLOB_RECURSE core_sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  list(FILTER core_sources EXCLUDE REGEX "/ui/")
  if(NOT core_sources)
    set(core_sources ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  # Only subsystems that exist (their folders have landed) are linked.
  set(deps)
  foreach(d ${ARG_DEPS})
    if(TARGET ${d})
      list(APPEND deps ${d})
    endif()
  endforeach()
  add_library(${name} STATIC ${core_sources})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${deps} ${ARG_LIBS} Threads::Threads)
  set_property(GLOBAL APPEND PROPERTY TESS_CORE_LIBS ${name})

  if(EXISTS ${dir}/ui)
    file(GLOB_RECURSE ui_sources CONFIGURE_DEPENDS ${dir}/ui/*.cpp)
    file(GLOB_RECURSE ui_headers CONFIGURE_DEPENDS ${dir}/ui/*.h)
    if(NOT ui_sources)
      set(ui_sources ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
    endif()
    add_library(${name}_ui STATIC ${ui_sources} ${ui_headers})
    set_target_properties(${name}_ui PROPERTIES AUTOMOC ON AUTORCC ON)
    set(ui_deps)
    foreach(d ${ARG_UI_DEPS})
      if(TARGET ${d})
        list(APPEND ui_deps ${d})
      endif()
    endforeach()
    target_link_libraries(${name}_ui PUBLIC ${name} ${ui_deps} ${ARG_UI_LIBS}
      Qt6::Widgets Qt6::Gui Qt6::Core)
    target_precompile_headers(${name}_ui PRIVATE ${TESS_QT_PCH_HEADERS})
    set_property(GLOBAL APPEND PROPERTY TESS_UI_LIBS ${name}_ui)
  endif()
endfunction()

# tess_tests(<subsystem>): one test program per tests/<subsystem>/*.cpp (linked with <subsystem>)
# and per tests/<subsystem>/ui/*.cpp (linked with <subsystem>_ui, run on the offscreen platform).
# Every test gets its own settings folder, so no test ever touches the user's settings.
function(tess_tests sub)
  set(dir ${CMAKE_CURRENT_SOURCE_DIR}/${sub})
  file(GLOB core_tests CONFIGURE_DEPENDS ${dir}/*.cpp)
  file(GLOB ui_tests CONFIGURE_DEPENDS ${dir}/ui/*.cpp)
  file(GLOB support CONFIGURE_DEPENDS ${dir}/support/*.cpp)
  file(GLOB ui_support CONFIGURE_DEPENDS ${dir}/ui/support/*.cpp)
  # UI tests of a subsystem without support files of its own share the foundation's (one
  # QApplication per test program).
  if(NOT ui_support)
    file(GLOB ui_support CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/foundation/ui/support/*.cpp)
  endif()
  foreach(src ${core_tests} ${ui_tests})
    get_filename_component(stem ${src} NAME_WE)
    string(FIND "${src}" "/ui/" is_ui)
    if(is_ui GREATER -1)
      set(target test_${sub}_ui_${stem})
    else()
      set(target test_${sub}_${stem})
    endif()
    add_executable(${target} ${src} ${support})
    target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests ${dir})
    # Paths relative to the build folder (the tests' working folder), so that the compile
    # commands are the same in every checkout and ccache serves a fresh clone.
    file(RELATIVE_PATH rel_tests ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR}/tests/data)
    file(RELATIVE_PATH rel_data ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR}/data)
    file(RELATIVE_PATH rel_src ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR})
    target_compile_definitions(${target} PRIVATE
      TESS_TEST_DATA_DIR="${rel_tests}"
      TESS_DATA_DIR="${rel_data}"
      TESS_SOURCE_DIR="${rel_src}"
      TESS_BINARY_DIR=".")
    set(env "TESSALINE_CONFIG_DIR=${CMAKE_BINARY_DIR}/test-config/${target}")
    if(is_ui GREATER -1)
      set_target_properties(${target} PROPERTIES AUTOMOC ON)
      target_sources(${target} PRIVATE ${ui_support})
      target_link_libraries(${target} PRIVATE ${sub}_ui Qt6::Test GTest::gtest GTest::gmock)
      target_precompile_headers(${target} PRIVATE ${TESS_QT_PCH_HEADERS})
      list(APPEND env "QT_QPA_PLATFORM=offscreen")
    else()
      target_link_libraries(${target} PRIVATE ${sub} GTest::gtest GTest::gmock)
    endif()
    if(EXISTS ${dir}/main.cc)
      target_sources(${target} PRIVATE ${dir}/main.cc)
    else()
      target_link_libraries(${target} PRIVATE GTest::gtest_main)
    endif()
    add_test(NAME ${target} COMMAND ${target} WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
    set_tests_properties(${target} PROPERTIES ENVIRONMENT "${env}" TIMEOUT 600)
  endforeach()
endfunction()
