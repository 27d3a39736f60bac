# shellcheck shell=bash
# Sourced by the benchmark scripts, after they set `root` (the checkout) and `build` (the build folder).

# require COMMAND...: installs from Debian the commands that are missing (each package has the command's
# name), with sudo when not root. `time` stands for /usr/bin/time, which the shell's keyword would hide.
require() {
  local missing=() tool
  for tool in "$@"; do
    if [ "$tool" = time ]; then
      [ -x /usr/bin/time ] || missing+=(time)
    else
      command -v "$tool" >/dev/null || missing+=("$tool")
    fi
  done
  [ ${#missing[@]} -gt 0 ] || return 0
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# build_targets TARGET...: configures the build folder when it is new, then builds the targets (JOBS jobs at a
# time, every core by default).
build_targets() {
  # shellcheck disable=SC2154 # root and build come from the script that sources this file
  [ -f "$build/CMakeCache.txt" ] || cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$build" --target "$@" -j "${JOBS:-$(nproc)}"
}

# make_data NAME: a new temporary folder in `data`, removed at the end unless KEEP is set.
make_data() {
  data=$(mktemp -d "${TMPDIR:-/tmp}/$1.XXXXXX")
  if [ -n "${KEEP:-}" ]; then
    echo "data in $data"
  else
    trap 'rm -rf "$data"' EXIT
  fi
}
