# Precompiled headers: the standard library, the toolkit and GoogleTest are parsed once per build instead
# of once per source file. Each set is compiled once, in a small target of its own, and every target of
# ours reuses the one that fits what it links:
#   brimel_pch_core      standard library and wxBase        (the layers below the windows, the tools)
#   brimel_pch_core_test the same and GoogleTest            (the headless tests)
#   brimel_pch_gui       standard library and the GUI toolkit (the windows)
#   brimel_pch_gui_test  the same and GoogleTest            (the window tests)
# The core sets hold no GUI header: the core links wxBase only. brimel_precompile_headers() at the end
# of the top CMakeLists.txt assigns the sets; a target can opt out with DISABLE_PRECOMPILE_HEADERS ON.
# Off by default: measured on this build they saved about 8% of the compile time of a source file
# (optimisation, not parsing, is most of it), and with g++ 12 they cost three warnings (see below).
option(BRIMEL_PCH "Precompile the standard library, toolkit and test framework headers" OFF)

set(BRIMEL_PCH_STD
  <algorithm> <array> <atomic> <chrono> <cstddef> <cstdint> <cstdio> <cstdlib> <cstring> <filesystem>
  <fstream> <functional> <map> <memory> <mutex> <optional> <set> <sstream> <stdexcept> <string>
  <string_view> <thread> <utility> <vector>)
set(BRIMEL_PCH_WXBASE
  <wx/string.h> <wx/intl.h> <wx/filename.h> <wx/strconv.h> <wx/arrstr.h> <wx/event.h> <wx/utils.h>)
set(BRIMEL_PCH_WXGUI
  <wx/wx.h> <wx/artprov.h> <wx/clipbrd.h> <wx/filepicker.h> <wx/hyperlink.h> <wx/listctrl.h>
  <wx/srchctrl.h>)
set(BRIMEL_PCH_GTEST <gtest/gtest.h>)

# brimel_pch_set(<name> HEADERS ... LIBS ...): a target that only compiles the set once; the libraries
# give it the same flags and definitions as the targets that reuse it.
function(brimel_pch_set name)
  cmake_parse_arguments(P "" "" "HEADERS;LIBS" ${ARGN})
  set(source ${CMAKE_CURRENT_BINARY_DIR}/${name}.cpp)
  if(NOT EXISTS ${source})
    file(WRITE ${source} "// Compiles the precompiled headers of ${name}.\n")
  endif()
  add_library(${name} OBJECT ${source})
  target_link_libraries(${name} PRIVATE brimel_flags ${P_LIBS})
  target_precompile_headers(${name} PRIVATE ${P_HEADERS})
endfunction()

if(BRIMEL_PCH)
  brimel_pch_set(brimel_pch_core HEADERS ${BRIMEL_PCH_STD} ${BRIMEL_PCH_WXBASE}
    LIBS brimel_wxbase Threads::Threads)
  brimel_pch_set(brimel_pch_core_test HEADERS ${BRIMEL_PCH_STD} ${BRIMEL_PCH_WXBASE} ${BRIMEL_PCH_GTEST}
    LIBS brimel_wxbase Threads::Threads GTest::gtest)
  if(TARGET brimel_wxgui)
    brimel_pch_set(brimel_pch_gui HEADERS ${BRIMEL_PCH_STD} ${BRIMEL_PCH_WXBASE} ${BRIMEL_PCH_WXGUI}
      LIBS brimel_wxgui Threads::Threads)
    brimel_pch_set(brimel_pch_gui_test
      HEADERS ${BRIMEL_PCH_STD} ${BRIMEL_PCH_WXBASE} ${BRIMEL_PCH_WXGUI} ${BRIMEL_PCH_GTEST}
      LIBS brimel_wxgui Threads::Threads GTest::gtest)
  endif()
endif()

# Every target defined in <dir> and the folders below it.
function(brimel_targets_below dir out)
  get_property(found DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir ${subdirs})
    brimel_targets_below(${subdir} more)
    list(APPEND found ${more})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# Every target that <target> links, directly or through the libraries it links.
function(brimel_links_of target out)
  set(seen)
  set(queue ${target})
  while(queue)
    list(POP_FRONT queue current)
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" current "${current}")
    if(current IN_LIST seen OR NOT TARGET "${current}")
      continue()
    endif()
    list(APPEND seen ${current})
    get_target_property(type ${current} TYPE)
    get_target_property(imported ${current} IMPORTED)
    if(NOT imported AND NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(links ${current} LINK_LIBRARIES)
      if(links)
        list(APPEND queue ${links})
      endif()
    endif()
    get_target_property(links ${current} INTERFACE_LINK_LIBRARIES)
    if(links)
      list(APPEND queue ${links})
    endif()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

function(brimel_precompile_headers)
  if(NOT BRIMEL_PCH)
    return()
  endif()
  brimel_targets_below(${PROJECT_SOURCE_DIR} targets)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|OBJECT_LIBRARY)$" OR target MATCHES "^brimel_pch_")
      continue()
    endif()
    get_target_property(opted_out ${target} DISABLE_PRECOMPILE_HEADERS)
    if(opted_out)
      continue()
    endif()
    brimel_links_of(${target} links)
    if("brimel_wxgui" IN_LIST links)
      set(set brimel_pch_gui)
    elseif("brimel_wxbase" IN_LIST links)
      set(set brimel_pch_core)
    else()
      continue() # links neither toolkit part: its flags differ from every set
    endif()
    if("GTest::gtest" IN_LIST links)
      string(APPEND set _test)
    endif()
    target_precompile_headers(${target} REUSE_FROM ${set})
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      # Lets ccache hash the preprocessed form of a source that uses the precompiled header.
      target_compile_options(${target} PRIVATE -fpch-preprocess)
      if(CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
        # g++ before 13 drops the standard library's own "#pragma GCC diagnostic ignored" lines when
        # they come from a precompiled header, and then reports the string copies they cover as out of
        # bounds. These are the three warnings those lines silence; a build with -DBRIMEL_PCH=OFF keeps them.
        target_compile_options(${target} PRIVATE -Wno-array-bounds -Wno-stringop-overflow -Wno-stringop-overread)
      endif()
    endif()
  endforeach()
endfunction()
