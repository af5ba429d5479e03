# Helpers that every subsystem folder uses.
#
# tess_subsystem(<name> [DEPS <subsystems...>] [LIBS <external targets...>] [UI_LIBS <targets...>])
#   builds src/<name>/**/*.cpp (everything outside ui/) into the static library <name>,
#   and src/<name>/ui/**/*.cpp (with the resource lists ui/**/*.qrc), when present, into <name>_ui,
#   which links Qt and <name>.
set(TESS_QT_PCH_HEADERS <QtCore> <QtGui> <QtWidgets>)
# Every Qt target links the same Qt modules, so that one precompiled header serves all of them
# (a Qt header precompiled per target costs some 300 MB of disk each).
set(TESS_QT_LIBS Qt6::Widgets Qt6::Gui Qt6::Core Qt6::PrintSupport Qt6::OpenGL Qt6::OpenGLWidgets
    OpenGL::GL OpenGL::GLU)

# tess_ui_pch: the precompiled Qt header that every <subsystem>_ui library reuses.
function(tess_make_ui_pch)
  if(NOT TARGET tess_ui_pch)
    add_library(tess_ui_pch STATIC ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
    target_link_libraries(tess_ui_pch PUBLIC ${TESS_QT_LIBS})
    target_precompile_headers(tess_ui_pch PRIVATE ${TESS_QT_PCH_HEADERS})
  endif()
endfunction()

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
    # Pictures and other files built into the library (Qt resource lists).
    file(GLOB_RECURSE ui_resources CONFIGURE_DEPENDS ${dir}/ui/*.qrc)
    if(NOT ui_sources)
      set(ui_sources ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
    endif()
    add_library(${name}_ui STATIC ${ui_sources} ${ui_headers} ${ui_resources})
    set_target_properties(${name}_ui PROPERTIES AUTOMOC ON AUTORCC ON)
    # The meta-object step reruns only when files it saw before change (Ninja orders it after its
    # other dependencies but is not triggered by them): when the list of sources changes, a new Qt
    # class (from a merge, say) must get its moc file, so the step's stamp is removed.
    set(ui_list ${CMAKE_CURRENT_BINARY_DIR}/${name}_ui_sources.txt)
    string(JOIN "\n" ui_list_text ${ui_sources} ${ui_headers})
    set(ui_list_before "")
    if(EXISTS ${ui_list})
      file(READ ${ui_list} ui_list_before)
    endif()
    if(NOT ui_list_before STREQUAL "${ui_list_text}\n")
      file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/${name}_ui_autogen/timestamp)
    endif()
    file(CONFIGURE OUTPUT ${ui_list} CONTENT "${ui_list_text}\n")
    set_property(TARGET ${name}_ui APPEND PROPERTY AUTOGEN_TARGET_DEPENDS ${ui_list})
    set(ui_deps)
    foreach(d ${ARG_UI_DEPS})
      if(TARGET ${d})
        list(APPEND ui_deps ${d})
      endif()
    endforeach()
    target_link_libraries(${name}_ui PUBLIC ${name} ${ui_deps} ${ARG_UI_LIBS} ${TESS_QT_LIBS})
    tess_make_ui_pch()
    target_precompile_headers(${name}_ui REUSE_FROM tess_ui_pch)
    set_property(GLOBAL APPEND PROPERTY TESS_UI_LIBS ${name}_ui)
  endif()
endfunction()

# The definitions every test program gets. Paths are relative to the build folder (the tests'
# working folder), so that the compile commands are the same in every checkout and ccache serves
# a fresh clone.
function(tess_test_definitions target)
  file(RELATIVE_PATH rel_tests ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR}/tests/data)
  file(RELATIVE_PATH rel_data ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR}/data)
  file(RELATIVE_PATH rel_src ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR})
  target_compile_definitions(${target} PRIVATE
    TESS_TEST_DATA_DIR="${rel_tests}"
    TESS_DATA_DIR="${rel_data}"
    TESS_SOURCE_DIR="${rel_src}"
    TESS_BINARY_DIR=".")
endfunction()

# tess_test_pch: the precompiled Qt header that every Qt test program reuses. It is a program
# itself, so that its flags are exactly those of the test programs.
function(tess_make_test_pch)
  if(NOT TARGET tess_test_pch)
    add_executable(tess_test_pch ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
    tess_test_definitions(tess_test_pch)
    target_link_libraries(tess_test_pch PRIVATE ${TESS_QT_LIBS} Qt6::Test GTest::gtest
      GTest::gmock GTest::gtest_main)
    target_precompile_headers(tess_test_pch PRIVATE ${TESS_QT_PCH_HEADERS})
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
    tess_test_definitions(${target})
    # Each test program has its own settings and scratch folders, so that test runs in other
    # build folders at the same time never touch its files.
    file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/test-tmp/${target})
    set(env "TESSALINE_CONFIG_DIR=${CMAKE_BINARY_DIR}/test-config/${target}"
      "TEST_TMPDIR=${CMAKE_BINARY_DIR}/test-tmp/${target}/"
      "XDG_DATA_HOME=${CMAKE_BINARY_DIR}/test-data/${target}")
    if(is_ui GREATER -1)
      set_target_properties(${target} PROPERTIES AUTOMOC ON)
      target_sources(${target} PRIVATE ${ui_support})
      # A subsystem without widgets of its own tests its core in the program's dialogs.
      if(TARGET ${sub}_ui)
        set(ui_lib ${sub}_ui)
      else()
        set(ui_lib ${sub} foundation_ui)
      endif()
      target_link_libraries(${target} PRIVATE ${ui_lib} ${TESS_QT_LIBS} Qt6::Test GTest::gtest
        GTest::gmock)
      tess_make_test_pch()
      target_precompile_headers(${target} REUSE_FROM tess_test_pch)
      # Tests of OpenGL pictures and of windows on a screen (files *_xvfb_test.cpp) run on a
      # virtual X server with Mesa's software renderer; the others on the offscreen platform.
      string(REGEX MATCH "_xvfb_test$" on_xvfb "${stem}")
      if(on_xvfb)
        list(APPEND env "QT_QPA_PLATFORM=xcb" "LIBGL_ALWAYS_SOFTWARE=1")
      else()
        list(APPEND env "QT_QPA_PLATFORM=offscreen")
      endif()
    else()
      set(on_xvfb "")
      target_link_libraries(${target} PRIVATE ${sub} GTest::gtest GTest::gmock)
    endif()
    if(EXISTS ${dir}/main.cc)
      target_sources(${target} PRIVATE ${dir}/main.cc)
    else()
      target_link_libraries(${target} PRIVATE GTest::gtest_main)
    endif()
    if(on_xvfb)
      add_test(NAME ${target}
        COMMAND ${CMAKE_SOURCE_DIR}/tools/with-xvfb $<TARGET_FILE:${target}>
        WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
    else()
      add_test(NAME ${target} COMMAND ${target} WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
    endif()
    set_tests_properties(${target} PROPERTIES ENVIRONMENT "${env}" TIMEOUT 600)
    if(on_xvfb)
      # An X server, Mesa's software renderer and often a running copy of the program: ctest
      # counts such a test as two jobs, so that a full machine does not starve its windows.
      set_tests_properties(${target} PROPERTIES PROCESSORS 2)
    endif()
  endforeach()
endfunction()
