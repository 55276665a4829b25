# Sourced by run.sh and test.sh: sets `launcher` to the CMake arguments that put ccache in front of the
# compilers, where the machine has it, so that a second build of the same sources is quick.
# A source that uses a precompiled header is only cached when ccache may ignore the definitions and
# time stamps of that header, which is compiled anew in every build folder.
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  sloppiness=$(ccache --get-config sloppiness 2>/dev/null || true)
  export CCACHE_SLOPPINESS="${sloppiness:+$sloppiness,}pch_defines,time_macros,include_file_mtime,include_file_ctime"
  # Paths below the checkout are hashed relative to it, and the working folder not at all, so that a
  # second clone at another path finds what the first one compiled.
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}" CCACHE_NOHASHDIR=true
fi
