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
  tess_unity_library(${name} ${core_sources})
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
    tess_unity_library(${name}_ui ${ui_sources})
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

# tess_test_pch: the precompiled Qt header that every Qt test program reuses; tess_core_test_pch:
# GoogleTest's, for every core test program. Each is a program itself, so that its flags are
# exactly those of the test programs. Measured on this code (g++ 12, -O2), a precompiled header
# pays only while it stays small: one that also holds gmock, more of the standard library or
# the subsystems' big headers costs a test file more to load than parsing what the file uses of
# them, so they are left out.
function(tess_make_test_pch)
  if(NOT TARGET tess_test_pch)
    add_executable(tess_test_pch ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
    tess_test_definitions(tess_test_pch)
    target_link_libraries(tess_test_pch PRIVATE ${TESS_QT_LIBS} Qt6::Test GTest::gtest
      GTest::gmock GTest::gtest_main)
    target_precompile_headers(tess_test_pch PRIVATE ${TESS_QT_PCH_HEADERS})
    tess_test_optimisation(tess_test_pch)
  endif()
endfunction()

# With the standard library reached through the precompiled header, g++ 12 reports its known
# false out-of-bounds copies inside std::string's operator+ (inlined into the test bodies); the
# tests' own code keeps every other warning.
function(tess_core_test_warnings target)
  target_compile_options(${target} PRIVATE -Wno-array-bounds -Wno-stringop-overflow)
endfunction()

function(tess_make_core_test_pch)
  if(NOT TARGET tess_core_test_pch)
    add_executable(tess_core_test_pch ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
    tess_test_definitions(tess_core_test_pch)
    target_link_libraries(tess_core_test_pch PRIVATE GTest::gtest GTest::gmock GTest::gtest_main)
    target_precompile_headers(tess_core_test_pch PRIVATE <gtest/gtest.h>)
    tess_test_optimisation(tess_core_test_pch)
    tess_core_test_warnings(tess_core_test_pch)
  endif()
endfunction()

# The test programs are built at -Og: their code runs once per test, and -Og takes some 14 % less
# time to compile than -O1 (a quarter less than -O2) while it still tracks variables as the
# warnings that need optimisation (-Wmaybe-uninitialized) ask; -O0 would lose those. The programs
# that precompile the tests' headers get it too, so that their headers fit.
function(tess_test_optimisation target)
  target_compile_options(${target} PRIVATE -Og)
endfunction()

# tess_unity_tests(<program> <test files...>): the program's test files, compiled in groups of up
# to sixteen files as one unit each (tools/unity-groups; a group compiles in about half the time
# of its files one by one). The groups are made by tess_write_unity_groups(), once every program
# is known.
#   KEEP_ORDER: only consecutive files share a group, for a program whose files' tests all run in
#   one process (gtest runs them in the order of the files' static initialisers).
function(tess_unity_tests program)
  cmake_parse_arguments(ARG "KEEP_ORDER" "" "" ${ARGN})
  set_property(GLOBAL APPEND PROPERTY TESS_UNITY_PROGRAMS ${program})
  set_property(TARGET ${program} PROPERTY TESS_UNITY_FILES ${ARG_UNPARSED_ARGUMENTS})
  set_property(TARGET ${program} PROPERTY TESS_UNITY_KEEP_ORDER ${ARG_KEEP_ORDER})
  tess_test_optimisation(${program})
  # Two members' types in anonymous namespaces that one type of another member uses: in one unit
  # g++ takes the members for headers and warns, though each member is its own file.
  target_compile_options(${program} PRIVATE -Wno-subobject-linkage)
endfunction()

# tess_unity_library(<library> <files...>): the library's files, compiled in groups as the test
# programs' are (tess_unity_tests), made by tess_write_library_groups() once every library is
# known. Only names of a file's own (an anonymous namespace, static, a constant) are renamed in a
# group, so that the library defines the symbols it did file by file; the groups keep the
# library's own flags (-O2).
function(tess_unity_library library)
  set(files ${ARGN})
  list(REMOVE_ITEM files ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  if(files)
    set_property(GLOBAL APPEND PROPERTY TESS_UNITY_LIBRARIES ${library})
    set_property(TARGET ${library} PROPERTY TESS_UNITY_FILES ${files})
    set_property(TARGET ${library} PROPERTY TESS_UNITY_KEEP_ORDER FALSE)
  endif()
endfunction()

# tess_write_unity_groups(): writes the group files of every program tess_unity_tests() named and
# adds them (and the files compiled alone) to the programs. A changed test file configures the
# build again, so that its groups and renames follow what it now defines.
function(tess_write_unity_groups)
  get_property(programs GLOBAL PROPERTY TESS_UNITY_PROGRAMS)
  tess_write_groups("${programs}" ${CMAKE_BINARY_DIR}/tests/unity "" "")
endfunction()

# tess_write_library_groups(): the same for the libraries tess_unity_library() named. The tool
# also reads the system headers the libraries include (with the compiler and the libraries'
# include folders), for the names and macros they bring into a group.
function(tess_write_library_groups)
  get_property(libraries GLOBAL PROPERTY TESS_UNITY_LIBRARIES)
  set(dirs)
  foreach(library ${libraries})
    get_target_property(links ${library} LINK_LIBRARIES)
    foreach(link ${links})
      if(TARGET ${link})
        get_target_property(imported ${link} IMPORTED)
        get_target_property(link_dirs ${link} INTERFACE_INCLUDE_DIRECTORIES)
        if(imported AND link_dirs)
          list(APPEND dirs ${link_dirs})
        endif()
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES dirs)
  list(TRANSFORM dirs PREPEND -I)
  string(TOUPPER "${CMAKE_BUILD_TYPE}" type)
  separate_arguments(flags UNIX_COMMAND "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${type}}")
  set(options -iquote)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # As in the test programs' groups (tess_unity_tests).
    set(options -Wno-subobject-linkage -iquote)
  endif()
  tess_write_groups("${libraries}" ${CMAKE_BINARY_DIR}/src/unity
    "--library" "--compiler;${CMAKE_CXX_COMPILER};${flags};${dirs}" ${options})
endfunction()

# tess_write_groups(<targets> <out folder> <list flags> <tool arguments> [<group options...>]):
# runs tools/unity-groups on the targets' TESS_UNITY_FILES and puts the groups (with the group
# options and -iquote <checkout>) and the files compiled alone in place of the files.
function(tess_write_groups programs out list_flag tool_args)
  set(group_options ${ARGN})
  if(NOT group_options)
    set(group_options -iquote)
  endif()
  set(list_text "")
  set(all_files)
  foreach(program ${programs})
    get_target_property(files ${program} TESS_UNITY_FILES)
    # A file with compile settings of its own is compiled alone, with them.
    set(grouped)
    set(alone)
    foreach(file ${files})
      set(own FALSE)
      foreach(property COMPILE_DEFINITIONS COMPILE_OPTIONS COMPILE_FLAGS INCLUDE_DIRECTORIES)
        get_source_file_property(value ${file} ${property})
        if(value)
          set(own TRUE)
        endif()
      endforeach()
      if(own)
        list(APPEND alone ${file})
      else()
        list(APPEND grouped ${file})
      endif()
    endforeach()
    set(alone_${program} ${alone})
    get_target_property(keep_order ${program} TESS_UNITY_KEEP_ORDER)
    if(keep_order)
      list(PREPEND grouped --keep-order)
    endif()
    string(JOIN " " line ${program} ${list_flag} ${grouped})
    string(APPEND list_text "${line}\n")
    list(APPEND all_files ${files})
  endforeach()
  file(CONFIGURE OUTPUT ${out}/programs.txt CONTENT "${list_text}")
  execute_process(COMMAND ${CMAKE_SOURCE_DIR}/tools/unity-groups ${CMAKE_SOURCE_DIR} ${out}
      ${out}/programs.txt ${tool_args}
    RESULT_VARIABLE rc ERROR_VARIABLE errors)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "tools/unity-groups failed (${rc}):\n${errors}")
  endif()
  include(${out}/groups.cmake)
  # A group file includes its members from the checkout's root, spelled relative to the build
  # folder, so that __FILE__ names each member as its own compile did (and ccache sees the same
  # command in every checkout).
  file(RELATIVE_PATH rel_root ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR})
  if(rel_root STREQUAL "")
    set(rel_root .)
  endif()
  foreach(program ${programs})
    # The grouped files come first, as they did one by one: the order of the objects is the
    # order of their static initialisers (and the support files' ones stay after them).
    get_target_property(files ${program} TESS_UNITY_FILES)
    get_target_property(others ${program} SOURCES)
    if(NOT others)
      set(others)
    endif()
    list(REMOVE_ITEM others ${files})
    set_property(TARGET ${program} PROPERTY SOURCES ${TESS_UNITY_SOURCES_${program}}
      ${alone_${program}} ${others})
    set(groups ${TESS_UNITY_SOURCES_${program}})
    list(FILTER groups INCLUDE REGEX "^${out}/")
    set_source_files_properties(${groups} PROPERTIES COMPILE_OPTIONS "${group_options};${rel_root}")
  endforeach()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${all_files}
    ${CMAKE_SOURCE_DIR}/tools/unity-groups)
endfunction()

# tess_test_main: the main of every test program with files of its own (tests/common), compiled
# once for all of them.
function(tess_make_test_main)
  if(NOT TARGET tess_test_main)
    add_library(tess_test_main OBJECT ${CMAKE_SOURCE_DIR}/tests/common/test_main.cpp)
    target_include_directories(tess_test_main PRIVATE ${CMAKE_SOURCE_DIR}/tests)
    target_link_libraries(tess_test_main PRIVATE GTest::gtest foundation)
    tess_test_optimisation(tess_test_main)
    tess_core_test_warnings(tess_test_main)
  endif()
endfunction()

# tess_check_test_clashes(<program> <test files...>): before the program links, two of its files
# that define a helper of the same name outside an anonymous namespace stop the build (the
# linker would silently keep one of them for both files).
function(tess_check_test_clashes program)
  add_custom_command(TARGET ${program} PRE_LINK
    COMMAND ${CMAKE_SOURCE_DIR}/tools/check-test-clashes ${CMAKE_NM}
      ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/tests/unity/${program}/members.txt
      -- ${ARGN} -- "$<TARGET_OBJECTS:${program}>"
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    COMMAND_EXPAND_LISTS VERBATIM)
endfunction()

# tess_file_tests(<program> <test name prefix> <folder relative to the checkout> <files...>):
# one CTest test per file, "<prefix>_<file stem>", that runs the program on that file's tests
# (--tess_test_file) with its own settings, scratch and data folders. Files *_xvfb_test.cpp run
# on a virtual X screen of their own, with a home folder of their own; files *_screen1000_test.cpp
# on the offscreen platform with a screen 1000 pixels high.
function(tess_file_tests program prefix folder)
  foreach(src ${ARGN})
    get_filename_component(stem ${src} NAME_WE)
    get_filename_component(file ${src} NAME)
    set(name ${prefix}_${stem})
    file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/test-tmp/${name})
    set(env "TESSALINE_CONFIG_DIR=${CMAKE_BINARY_DIR}/test-config/${name}"
      "TEST_TMPDIR=${CMAKE_BINARY_DIR}/test-tmp/${name}/"
      "XDG_DATA_HOME=${CMAKE_BINARY_DIR}/test-data/${name}"
      "TEST_LOG_DIR=${CMAKE_BINARY_DIR}/Testing/Temporary/${name}")
    set(command $<TARGET_FILE:${program}> --tess_test_file=${folder}/${file})
    get_target_property(is_qt ${program} TESS_QT_TESTS)
    string(REGEX MATCH "_xvfb_test$" on_xvfb "${stem}")
    string(REGEX MATCH "_screen1000_test$" on_low_screen "${stem}")
    if(is_qt AND on_xvfb)
      file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/test-home/${name})
      list(APPEND env "QT_QPA_PLATFORM=xcb" "LIBGL_ALWAYS_SOFTWARE=1"
        "HOME=${CMAKE_BINARY_DIR}/test-home/${name}"
        "XDG_CONFIG_HOME=${CMAKE_BINARY_DIR}/test-home/${name}/.config"
        "XDG_CACHE_HOME=${CMAKE_BINARY_DIR}/test-home/${name}/.cache")
      set(command ${CMAKE_SOURCE_DIR}/tools/with-xvfb ${command})
    elseif(is_qt AND on_low_screen)
      # The offscreen platform with a screen of 1280 x 1000 pixels, for windows that must fit it.
      list(APPEND env "QT_QPA_PLATFORM=offscreen:configfile=${CMAKE_SOURCE_DIR}/tests/common/screen_1280x1000.json")
    elseif(is_qt)
      list(APPEND env "QT_QPA_PLATFORM=offscreen")
    endif()
    add_test(NAME ${name} COMMAND ${command} WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
    # A test on a virtual X screen (an X server, Mesa's software renderer, often a running copy
    # of the program) still counts as one job: measured, it keeps a processor as busy as a plain
    # test does (most of its time goes to waiting for windows), and counted as two it could
    # start only once every other test had finished, after which they ran one by one.
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}" TIMEOUT 600)
  endforeach()
endfunction()

# tess_tests(<subsystem>): the test program test_<subsystem> of tests/<subsystem>/*.cpp (with
# tests/<subsystem>/support/*.cpp, linked with <subsystem>) and test_<subsystem>_ui of
# tests/<subsystem>/ui/*.cpp (with ui/support/*.cpp, linked with <subsystem>_ui, run on the
# offscreen platform or, for *_xvfb_test.cpp, on a virtual X screen). A new test file is found
# when the build configures itself again (the lists are globbed); CTest lists one test per file.
function(tess_tests sub)
  set(dir ${CMAKE_CURRENT_SOURCE_DIR}/${sub})
  file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR} ${dir})
  file(GLOB core_tests CONFIGURE_DEPENDS ${dir}/*.cpp)
  file(GLOB ui_tests CONFIGURE_DEPENDS ${dir}/ui/*.cpp)
  file(GLOB support CONFIGURE_DEPENDS ${dir}/support/*.cpp)
  file(GLOB ui_support CONFIGURE_DEPENDS ${dir}/ui/support/*.cpp)
  tess_make_test_main()

  if(core_tests)
    set(target test_${sub})
    add_executable(${target} ${support})
    tess_unity_tests(${target} ${core_tests})
    target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests ${dir})
    tess_test_definitions(${target})
    target_link_libraries(${target} PRIVATE tess_test_main ${sub} GTest::gtest GTest::gmock)
    tess_make_core_test_pch()
    target_precompile_headers(${target} REUSE_FROM tess_core_test_pch)
    tess_core_test_warnings(${target})
    set_target_properties(${target} PROPERTIES TESS_QT_TESTS FALSE)
    tess_check_test_clashes(${target} ${core_tests} ${support})
    tess_file_tests(${target} test_${sub} ${folder} ${core_tests})
  endif()

  if(ui_tests)
    set(target test_${sub}_ui)
    add_executable(${target} ${support} ${ui_support})
    tess_unity_tests(${target} ${ui_tests})
    target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests ${dir})
    tess_test_definitions(${target})
    set_target_properties(${target} PROPERTIES TESS_QT_TESTS TRUE)
    # Qt's meta-object step only for a program with a Qt class of its own: without one it
    # still compiles an empty file, which loads the precompiled Qt header (some 300 MB) for
    # nothing, about 8 s of a processor per program.
    file(GLOB ui_support_headers ${dir}/support/*.h ${dir}/ui/support/*.h)
    set(qt_classes FALSE)
    foreach(file ${ui_tests} ${support} ${ui_support} ${ui_support_headers})
      file(STRINGS ${file} qt_lines REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE|\\.moc[\">]")
      if(qt_lines)
        set(qt_classes TRUE)
      endif()
    endforeach()
    if(qt_classes)
      set_target_properties(${target} PROPERTIES AUTOMOC ON)
    endif()
    # A subsystem without widgets of its own tests its core in the program's dialogs.
    if(TARGET ${sub}_ui)
      set(ui_lib ${sub}_ui)
    else()
      set(ui_lib ${sub} foundation_ui)
    endif()
    target_link_libraries(${target} PRIVATE tess_test_main ${ui_lib} ${TESS_QT_LIBS} Qt6::Test
      GTest::gtest GTest::gmock)
    tess_make_test_pch()
    target_precompile_headers(${target} REUSE_FROM tess_test_pch)
    tess_check_test_clashes(${target} ${ui_tests} ${support} ${ui_support})
    tess_file_tests(${target} test_${sub}_ui ${folder}/ui ${ui_tests})
  endif()
endfunction()

# tess_shared_qt_application(<folder> <folders...>): the Qt test programs of the folders run inside
# the application set-up of tests/<folder>/ui/support/qt_application.cpp, compiled once for all
# of them (each compile of it loads the precompiled Qt header, some 10 s of a processor).
function(tess_shared_qt_application owner)
  set(file ${CMAKE_SOURCE_DIR}/tests/${owner}/ui/support/qt_application.cpp)
  set(lib tess_qt_application_${owner})
  add_library(${lib} OBJECT ${file})
  target_include_directories(${lib} PRIVATE ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/tests/${owner})
  tess_test_definitions(${lib})
  target_link_libraries(${lib} PRIVATE ${owner}_ui ${TESS_QT_LIBS} Qt6::Test GTest::gtest)
  tess_test_optimisation(${lib})
  target_compile_options(${lib} PRIVATE -Wno-subobject-linkage)
  tess_make_test_pch()
  target_precompile_headers(${lib} REUSE_FROM tess_test_pch)
  foreach(folder ${owner} ${ARGN})
    set(program test_${folder}_ui)
    if(NOT TARGET ${program})
      continue()
    endif()
    get_target_property(sources ${program} SOURCES)
    list(FIND sources ${CMAKE_SOURCE_DIR}/tests/${folder}/ui/support/qt_application.cpp own)
    if(NOT own EQUAL -1)
      if(NOT folder STREQUAL owner)
        message(FATAL_ERROR "${program} has an application set-up of its own and shares ${owner}'s")
      endif()
      list(REMOVE_AT sources ${own})
      set_property(TARGET ${program} PROPERTY SOURCES ${sources})
    endif()
    target_link_libraries(${program} PRIVATE ${lib})
  endforeach()
endfunction()
