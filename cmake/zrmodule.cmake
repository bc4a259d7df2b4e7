# zr_module(name dir [EXCLUDE files...]): one static library from every .cpp below dir.
function(zr_module name dir)
  cmake_parse_arguments(ZM "" "" "EXCLUDE" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
  foreach(ex ${ZM_EXCLUDE})
    list(REMOVE_ITEM srcs ${CMAKE_SOURCE_DIR}/${ex})
  endforeach()
  if(NOT srcs)
    # A subsystem that has no code yet still links as an empty library.
    set(srcs ${CMAKE_BINARY_DIR}/empty_${name}.cpp)
    file(WRITE ${srcs} "// ${name} has no code yet\n")
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
endfunction()

# zr_embed_files(target file symbol [file symbol ...]): a library holding each file as
#   extern const unsigned char symbol[]; extern const unsigned int symbol_size;
function(zr_embed_files target)
  set(out ${CMAKE_BINARY_DIR}/embedded/${target}.cpp)
  set(deps)
  set(args ${ARGN})
  set(cmds)
  while(args)
    list(POP_FRONT args file sym)
    list(APPEND deps ${CMAKE_SOURCE_DIR}/${file})
    list(APPEND cmds -DIN_${sym}=${CMAKE_SOURCE_DIR}/${file})
    list(APPEND syms ${sym})
  endwhile()
  string(REPLACE ";" "," symlist "${syms}")
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DOUT=${out} -DSYMS=${symlist} ${cmds} -P ${CMAKE_SOURCE_DIR}/cmake/zrembed.cmake
    DEPENDS ${deps} ${CMAKE_SOURCE_DIR}/cmake/zrembed.cmake
    COMMENT "Embedding ${target}")
  add_library(${target} STATIC ${out})
endfunction()

# zr_test_folder(dir libs...): one GoogleTest program from the .cpp files in tests/dir;
# every test runs in its own process, and the whole program runs once more in one process.
function(zr_test_folder dir)
  # Only this folder: a folder below it (tests/app/flight under tests/app) is a program of its own.
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${dir}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  string(REPLACE "/" "_" name "test_${dir}")
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${ARGN} GTest::gtest_main GTest::gmock)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
  # Whole-program tests start X servers of their own: one at a time.
  set(lock "")
  if(dir STREQUAL "program")
    set(lock RESOURCE_LOCK xserver)
  endif()
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/testwork
    PROPERTIES ${lock}
    DISCOVERY_TIMEOUT 60)
  # And once as a whole, in a shuffled order, so that no test can lean on what another one
  # left behind (the seed is printed for a rerun).
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/testwork/${name})
  add_test(NAME ${name}.whole COMMAND ${name} --gtest_shuffle
           WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/testwork/${name})
  if(lock)
    set_tests_properties(${name}.whole PROPERTIES ${lock})
  endif()
endfunction()
