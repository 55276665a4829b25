# cmake -DSOURCE_DIR=<repo> -DCLANG_FORMAT=<program> [-DFIX=ON] -P FormatSources.cmake
# Checks every C++ file of the repository against .clang-format and fails naming the files that drift;
# with FIX=ON rewrites them instead. The files are the tracked ones (git ls-files), or in a copy
# without git every .h and .cpp file outside the build folders.
set(files)
if(EXISTS ${SOURCE_DIR}/.git)
  find_package(Git QUIET)
endif()
if(GIT_FOUND)
  execute_process(COMMAND ${GIT_EXECUTABLE} ls-files -- "*.h" "*.cpp"
    WORKING_DIRECTORY ${SOURCE_DIR} OUTPUT_VARIABLE listed RESULT_VARIABLE listed_status
    OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(listed_status EQUAL 0 AND listed)
    string(REPLACE "\n" ";" files "${listed}")
  endif()
endif()
if(NOT files)
  file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*.h ${SOURCE_DIR}/*.cpp)
  list(FILTER files EXCLUDE REGEX "^(build[^/]*|\\.[^/]*)/")
endif()
list(LENGTH files count)

if(FIX)
  execute_process(COMMAND ${CLANG_FORMAT} -i ${files} WORKING_DIRECTORY ${SOURCE_DIR}
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "clang-format could not rewrite the files")
  endif()
  message(STATUS "format: ${count} files formatted")
  return()
endif()

execute_process(COMMAND ${CLANG_FORMAT} --dry-run --Werror ${files} WORKING_DIRECTORY ${SOURCE_DIR}
  RESULT_VARIABLE status ERROR_VARIABLE complaints)
if(NOT status EQUAL 0)
  string(REGEX MATCHALL "[^\n:]+:[0-9]+:[0-9]+: error" places "${complaints}")
  set(drifting)
  foreach(place ${places})
    string(REGEX REPLACE ":[0-9]+:[0-9]+: error$" "" file "${place}")
    list(APPEND drifting ${file})
  endforeach()
  if(NOT drifting)
    message(FATAL_ERROR "format-check: clang-format failed:\n${complaints}")
  endif()
  list(REMOVE_DUPLICATES drifting)
  list(JOIN drifting "\n  " drifting)
  message(FATAL_ERROR "format-check: these files differ from .clang-format "
    "(`cmake --build <build> --target format` rewrites them):\n  ${drifting}")
endif()
message(STATUS "format-check: ${count} files follow .clang-format")
