#!/usr/bin/env bash
# Sets up what is missing, builds the win64 programs with their setup
# program, installs them silently for the current user into a Wine prefix of
# their own (WINEPREFIX, by default ~/.wine-keldara; again whenever the setup
# program changed) and starts the installed program in the directory this was
# run from: ./scripts/run.sh [keldara|ornaby]
set -eu
start_dir=$PWD
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
. scripts/setup-env.sh

case "${1:-keldara}" in
  keldara) program=Keldara ;;
  ornaby) program=Ornaby ;;
  *) echo "usage: $0 [keldara|ornaby]"; exit 2 ;;
esac

kel_install_packages
cmake --preset win64 >/dev/null
cmake --build --preset win64 -j "$(nproc)" --target KeldaraSetup
setup="$root/build/win64/installer/KeldaraSetup.exe"
[ -f "$setup" ] || { echo "$setup was not built"; exit 1; }

# The user's display, or a private X server when there is none.
kel_start_display
export WINEPREFIX="${WINEPREFIX:-$HOME/.wine-keldara}"
# Called as a condition: a step that fails, such as "wineserver -p" when a
# server for the prefix runs already, must not end this script.
kel_start_wine "$WINEPREFIX" || true

# The setup program's default: for the current user, into the user's own
# program folder (%LOCALAPPDATA%\Programs).
users=("$WINEPREFIX"/drive_c/users/*)
user=""
for u in "${users[@]}"; do
  case "${u##*/}" in Public|"*") ;; *) user=${u##*/} ;; esac
done
[ -n "$user" ] || { echo "no Wine user in $WINEPREFIX"; exit 1; }
instdir="C:\\users\\$user\\AppData\\Local\\Programs\\Keldara"
installed="$WINEPREFIX/drive_c/users/$user/AppData/Local/Programs/Keldara"
stamp="$WINEPREFIX/keldara-setup.sha256"
sum=$(sha256sum <"$setup")
if [ ! -f "$installed/$program.exe" ] || [ "$(cat "$stamp" 2>/dev/null)" != "$sum" ]; then
  echo "== installing into $WINEPREFIX"
  timeout 300 "$root/scripts/wine-run" "$setup" /S
  echo "$sum" >"$stamp"
fi

cd "$start_dir"
rc=0
"$root/scripts/wine-run" "$instdir\\$program.exe" || rc=$?
kel_stop_display
exit "$rc"
