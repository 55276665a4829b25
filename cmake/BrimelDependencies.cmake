# Every dependency comes from a Debian package; nothing is vendored.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(CURL REQUIRED)
find_package(GTest REQUIRED)
find_package(utf8cpp REQUIRED)

pkg_check_modules(CRYPTOPP REQUIRED IMPORTED_TARGET libcrypto++)
pkg_check_modules(TINYXML REQUIRED IMPORTED_TARGET tinyxml)
pkg_check_modules(LIBSECRET REQUIRED IMPORTED_TARGET libsecret-1)
pkg_check_modules(GIO REQUIRED IMPORTED_TARGET gio-2.0)

# zxcvbn, the password strength estimator (libzxcvbn-dev ships no pkg-config file).
find_path(ZXCVBN_INCLUDE_DIR zxcvbn.h REQUIRED)
find_library(ZXCVBN_LIBRARY zxcvbn REQUIRED)
add_library(brimel_zxcvbn INTERFACE)
target_include_directories(brimel_zxcvbn SYSTEM INTERFACE ${ZXCVBN_INCLUDE_DIR})
target_link_libraries(brimel_zxcvbn INTERFACE ${ZXCVBN_LIBRARY})

# FindwxWidgets keeps one component set per call, so wxBase (for the core) and the GUI libraries
# (for the windows) are looked up separately and wrapped in interface targets.
function(brimel_wx_target target)
  set(wxWidgets_USE_UNICODE ON)
  find_package(wxWidgets 3.2 REQUIRED COMPONENTS ${ARGN})
  add_library(${target} INTERFACE)
  target_include_directories(${target} SYSTEM INTERFACE ${wxWidgets_INCLUDE_DIRS})
  target_compile_definitions(${target} INTERFACE ${wxWidgets_DEFINITIONS})
  target_compile_options(${target} INTERFACE ${wxWidgets_CXX_FLAGS})
  target_link_libraries(${target} INTERFACE ${wxWidgets_LIBRARIES})
endfunction()

brimel_wx_target(brimel_wxbase base)
if(NOT BRIMEL_CORE_ONLY)
  brimel_wx_target(brimel_wxgui adv core base)
endif()
