# Shared by the run and test commands: packages, X display and Wine prefix.
KEL_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# The locale Wine runs with (scripts/wine-run takes it from the same file).
KEL_WINE_LOCALE=$(grep -v -e '^#' -e '^ *$' "$KEL_ROOT/scripts/wine-locale" | head -n 1)

KEL_PACKAGES="cmake ninja-build g++ clang libclang-rt-14-dev python3 googletest libgtest-dev libgmock-dev
  libbenchmark-dev libgcrypt20-dev openssl g++-mingw-w64-x86-64-posix
  g++-mingw-w64-i686-posix binutils-mingw-w64 wine wine64 fonts-wine xvfb xdotool x11-utils
  imagemagick dosbox nasm mtools nsis"

kel_install_packages() {
  local missing="" p
  for p in $KEL_PACKAGES; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing="$missing $p"
  done
  [ -z "$missing" ] && return 0
  echo "== installing:$missing"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq &&
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq $missing >/dev/null ||
    { echo "!! package installation failed"; return 1; }
}

# Starts a private Xvfb unless a display is already given.
kel_start_display() {
  KEL_XVFB_PID=""
  if [ -n "${DISPLAY:-}" ] && timeout 5 xdpyinfo >/dev/null 2>&1; then return 0; fi
  local n
  for n in $(seq 90 120); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    KEL_XVFB_PID=$!
    export DISPLAY=":$n"
    local i
    for i in $(seq 1 50); do
      timeout 2 xdpyinfo >/dev/null 2>&1 && return 0
      sleep 0.1
    done
    kill "$KEL_XVFB_PID" 2>/dev/null
  done
  echo "!! no X display could be started"
  return 1
}

kel_stop_display() {
  [ -n "${KEL_XVFB_PID:-}" ] && kill "$KEL_XVFB_PID" 2>/dev/null
  KEL_XVFB_PID=""
}

# Makes (first use ~8 s, scripts/wine-prefix) and keeps a Wine prefix with a
# persistent server.
kel_start_wine() {
  export WINEPREFIX="$1"
  export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  "$KEL_ROOT/scripts/wine-prefix" "$WINEPREFIX"
  wineserver -p >/dev/null 2>&1
  # The first program in a prefix is slow; take that cost here, not in a test.
  timeout 120 "$KEL_ROOT/scripts/wine-run" cmd /c exit >/dev/null 2>&1
  # A crash starts Wine's debugger, which may hang or end the program with
  # exit code 0: a debugger that ends at once lets the crash end the program
  # with its own code, and scripts/wine-run fails the run on the crash.
  timeout 60 "$KEL_ROOT/scripts/wine-run" reg add \
    'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' \
    /v Debugger /t REG_SZ /d 'Z:\bin\true %ld %ld' /f >/dev/null 2>&1
  return 0
}

# Waits for the server to be gone: a run started right after would otherwise
# reach the dying server, and the programs it starts next would bring up a
# new server and services that hold their output pipes open.
kel_stop_wine() {
  if [ -n "${WINEPREFIX:-}" ]; then
    wineserver -k >/dev/null 2>&1
    timeout 30 wineserver -w >/dev/null 2>&1
  fi
  return 0
}
