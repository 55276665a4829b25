#!/usr/bin/env bash
# Fails when a source file includes a header from a layer above its own, naming the file and the line.
#
# Layers, lowest first; a file may include its own layer and the ones below it:
#   ground  (src/platform, src/ground)
#   crypto  (src/crypto)
#   vault   (src/vault)
#   net     (src/messaging, src/net)
#   session (src/session)
#   ui      (src/ui, resources)
# brimel-cli (src/cli) and the development service (tools/devserver) sit on top and may include every
# layer below the windows, but not each other.
# The files come from git in a checkout, and from find anywhere else (an unpacked archive, a machine
# without git); a listing that fails or finds no source file fails the check, which never passes
# without having read the files.
set -euo pipefail
cd "$(dirname "$0")/.."

# The rank of the layer a folder under src/ (or the first part of an include path) belongs to.
rank_of() {
  case "$1" in
    platform | ground) echo 0 ;;
    crypto) echo 1 ;;
    vault) echo 2 ;;
    messaging | net) echo 3 ;;
    session) echo 4 ;;
    ui | art) echo 5 ;;
    cli | devserver) echo 6 ;;
    *) echo -1 ;;
  esac
}

files=()
if command -v git >/dev/null 2>&1 && git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  source_of_list="git ls-files"
  listed=$(git ls-files -- 'src/*.h' 'src/*.cpp' 'tools/devserver/*.h' 'tools/devserver/*.cpp') || {
    echo "layers: git ls-files failed; no file was checked" >&2
    exit 1
  }
else
  source_of_list="find (no git checkout here)"
  listed=$(find src tools/devserver -type f \( -name '*.h' -o -name '*.cpp' \) 2>/dev/null | LC_ALL=C sort) || true
fi
[[ -n "$listed" ]] && mapfile -t files <<<"$listed"
if ((${#files[@]} == 0)); then
  echo "layers: no source file found under src/ or tools/devserver/ (listed by $source_of_list);" \
    "nothing was checked" >&2
  exit 1
fi

# grep exits 1 when no line matches and 2 when it cannot read a file: only the latter is a failure.
includes=$(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"/]+/' -- "${files[@]}") || {
  code=$?
  if ((code != 1)); then
    echo "layers: grep could not read the source files; the check did not run" >&2
    exit 1
  fi
}

status=0
while IFS=: read -r file line_number line; do
  case "$file" in
    src/*) folder=${file#src/}; folder=${folder%%/*} ;;
    tools/devserver/*) folder=devserver ;;
    *) continue ;;
  esac
  [[ $line =~ \"([^\"/]+)/ ]] || continue
  target=${BASH_REMATCH[1]}
  own=$(rank_of "$folder")
  wanted=$(rank_of "$target")
  ((wanted < 0)) && continue
  allowed=1
  if ((wanted > own)); then
    allowed=0
  elif ((wanted == 6)) && [[ $target != "$folder" ]]; then
    allowed=0 # the programs on top do not include each other
  elif ((own == 6 && wanted == 5)); then
    allowed=0 # the terminal program and the service run without windows
  fi
  if ((!allowed)); then
    echo "$file:$line_number: the $folder layer may not include \"$target/...\": $line" >&2
    status=1
  fi
done <<<"${includes:-}"

if ((status == 0)); then
  echo "layers: every #include of the ${#files[@]} files listed by $source_of_list goes down or stays in its own layer"
fi
exit $status
