#!/usr/bin/env bash
# Sets up what is missing on a Debian 12 machine, builds the three
# configurations (native, win64, win32) and runs every test: natively and,
# for win64, under Wine. Ends with "N passed, N failed"; exits non-zero when
# a configuration does not build or a test fails.
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
. scripts/setup-env.sh
kel_install_packages

jobs=$(nproc)
passed=0
failed=0
artifacts="$root/build/artifacts"
mkdir -p "$artifacts"

build() {
  local preset=$1
  echo "== configure and build: $preset"
  if cmake --preset "$preset" >"build/$preset-configure.log" 2>&1 &&
     cmake --build --preset "$preset" -j "$jobs" >"build/$preset-build.log" 2>&1; then
    return 0
  fi
  echo "!! $preset does not build:"
  tail -n 40 "build/$preset-configure.log" "build/$preset-build.log" 2>/dev/null
  failed=$((failed + 1))
  return 1
}

run_ctest() {
  local preset=$1
  local log="build/$preset-ctest.log"
  echo "== tests: $preset"
  ctest --test-dir "build/$preset" -j "$jobs" --output-on-failure --timeout 600 --no-tests=error >"$log" 2>&1
  local rc=$?
  grep -E '^[0-9]+% tests passed|\*\*\*Failed|\*\*\*Timeout|\*\*\*Exception|Not Run|Errors while running' "$log" | head -n 60
  local line total nfail
  line=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1)
  if [ -n "$line" ]; then
    nfail=$(echo "$line" | sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/')
    total=$(echo "$line" | sed -E 's/.* failed out of ([0-9]+).*/\1/')
    passed=$((passed + total - nfail))
    failed=$((failed + nfail))
    [ "$nfail" -gt 0 ] && sed -n '/The following tests FAILED/,$p' "$log"
  elif grep -q 'No tests were found' "$log"; then
    # A configuration that should test but registers nothing has failed.
    echo "!! ctest for $preset found no tests"
    failed=$((failed + 1))
  else
    echo "!! ctest for $preset did not report results (exit code $rc)"; tail -n 40 "$log"
    failed=$((failed + 1))
  fi
}

mkdir -p build
native_ok=0; win64_ok=0
build native && native_ok=1
build win64 && win64_ok=1
build win32 || true

kel_start_display
kel_start_wine "$root/build/win64/wineprefix"
trap 'kel_stop_wine; kel_stop_display' EXIT

[ $native_ok = 1 ] && run_ctest native
[ $win64_ok = 1 ] && run_ctest win64

# Screenshots and other test artifacts are kept here.
echo "artifacts: $artifacts"
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
