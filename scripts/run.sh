#!/usr/bin/env bash
# Sets up what is missing, builds the win64 programs and starts one under
# Wine: ./scripts/run.sh [keldara|ornaby] (Keldara when it exists).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
. scripts/setup-env.sh
kel_install_packages
cmake --preset win64 >/dev/null

which=${1:-}
target=""
case "$which" in
  ornaby) target=Ornaby ;;
  keldara) target=Keldara ;;
  "") target=Keldara
      cmake --build --preset win64 --target help | grep -q '^Keldara:' || target=Ornaby ;;
  *) echo "usage: $0 [keldara|ornaby]"; exit 2 ;;
esac
cmake --build --preset win64 -j "$(nproc)" --target "$target"
exe=$(find build/win64 -name "$target.exe" -print -quit)
[ -n "$exe" ] || { echo "$target.exe was not built"; exit 1; }

# The user's display, or a private X server when there is none.
[ -n "${DISPLAY:-}" ] || kel_start_display
export WINEPREFIX="${WINEPREFIX:-$HOME/.wine-keldara}"
kel_start_wine "$WINEPREFIX"
exec "$root/scripts/wine-run" "$exe"
