#!/usr/bin/env bash
# Sets up what is missing, builds the win64 programs and starts one under
# Wine: ./scripts/run.sh [keldara|ornaby] (Keldara when it exists).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
. scripts/setup-env.sh
kel_install_packages
cmake --preset win64 >/dev/null
cmake --build --preset win64 -j "$(nproc)"

which=${1:-}
exe=""
case "$which" in
  ornaby) exe=build/win64/locker/Ornaby.exe ;;
  keldara|"") exe=build/win64/shell/Keldara.exe
              [ -f "$exe" ] || [ -n "$which" ] || exe=build/win64/locker/Ornaby.exe ;;
  *) echo "usage: $0 [keldara|ornaby]"; exit 2 ;;
esac
[ -f "$exe" ] || { echo "$exe was not built"; exit 1; }

# A display of the user's own, or a private X server to look at with a VNC-less screenshot.
[ -n "${DISPLAY:-}" ] || kel_start_display
export WINEPREFIX="${WINEPREFIX:-$HOME/.wine-keldara}"
kel_start_wine "$WINEPREFIX"
exec "$root/scripts/wine-run" "$exe"
