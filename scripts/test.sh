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
  local junit="$root/build/$preset-ctest.xml"
  echo "== tests: $preset"
  rm -f "$junit"
  ctest --test-dir "build/$preset" -j "$jobs" --output-on-failure --timeout 600 --no-tests=error \
        --output-junit "$junit" >"$log" 2>&1
  local rc=$?
  # The totals come from ctest's JUnit file; a run that lists no tests, or
  # none at all, has failed.
  local report totals
  if report=$(python3 scripts/ctest_totals.py "$junit"); then
    totals=$(echo "$report" | tail -n 1)
    local np=${totals% *} nf=${totals#* }
    echo "$report" | sed '$d' | head -n 60
    echo "$preset: $np passed, $nf failed"
    passed=$((passed + np))
    failed=$((failed + nf))
    if [ "$nf" -gt 0 ]; then
      echo "   (output of the failed tests: $log)"
    elif [ "$rc" -ne 0 ]; then
      echo "!! ctest for $preset failed (exit code $rc) with every listed test passed"; tail -n 40 "$log"
      failed=$((failed + 1))
    fi
  else
    echo "$report"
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
