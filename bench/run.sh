#!/usr/bin/env bash
# Builds the benchmarks in Release in build-bench/, runs them and prints every figure as a ratio with
# both times, and the CPU's AES and SHA instructions. Extra arguments go to the benchmark programs
# (for example --benchmark_filter=kdf, or --benchmark_repetitions=3: ratios.py then takes each
# benchmark's fastest repetition).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/ensure-packages.sh

# -O2 rather than CMake's -O3: g++ 12 at -O3 gives a false -Wrestrict inside std::string (GCC bug
# 105329), which -Werror turns into a failed build.
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" >/dev/null
targets=(brimel_bench)
# grep reads the whole list: with -q it stops at the match, the build tool dies of SIGPIPE and, with
# pipefail, the window figures were left out.
if cmake --build build-bench --target help | grep '^brimel_bench_gui:' >/dev/null; then
  targets+=(brimel_bench_gui)
fi
cmake --build build-bench -j "$(nproc)" --target "${targets[@]}"

# A filter can match nothing in one of the programs: it then writes no result (or an empty one), which
# ratios.py reports; a result of an earlier run is removed first so that it is never read as this one's.
results=()
for program in "${targets[@]}"; do
  out=build-bench/$program.json
  rm -f "$out"
  if [[ $program == *_gui ]]; then
    xvfb-run -a -s "-screen 0 1600x1000x24" build-bench/bench/$program --benchmark_out="$out" \
      --benchmark_out_format=json "$@"
  else
    build-bench/bench/$program --benchmark_out="$out" --benchmark_out_format=json "$@"
  fi
  if [[ -s $out ]]; then
    results+=("$out")
  fi
done

echo
flags=$(grep -m1 '^flags' /proc/cpuinfo || true)
has() { [[ " $flags " == *" $1 "* ]] && echo yes || echo no; }
echo "CPU: $(grep -m1 '^model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'), $(nproc) cores;" \
  "AES-NI $(has aes), SHA-NI $(has sha_ni)"
python3 bench/ratios.py "${results[@]}"
