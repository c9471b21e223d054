#!/usr/bin/env bash
# Packages the build with cpack, unpacks the .deb into a temporary root (or,
# without dpkg-deb, installs with `cmake --install` there) and plays a short
# headless battle from it with the source tree out of reach: the run sits in
# its own mount namespace with an empty file system laid over the source
# folder (and the build folder inside it), so the game can only play from
# what was installed.
# usage: play_installed.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
tmp=$(mktemp -d "${TMPDIR:-/tmp}/brightkeep-installed.XXXXXX")
trap 'rm -rf "$tmp"' EXIT

if command -v dpkg-deb >/dev/null && command -v dpkg-shlibdeps >/dev/null; then
  cpack -G DEB --config "$build/CPackConfig.cmake" -B "$tmp/package" >"$tmp/cpack.log" 2>&1 ||
    { cat "$tmp/cpack.log"; exit 1; }
  deb=$(ls "$tmp"/package/brightkeep_*.deb)
  info=$(dpkg-deb --info "$deb")  # (read whole: grep -q on a pipe would cut it short)
  grep -q 'Depends:.*libsdl2' <<<"$info" || { echo "the package names no dependencies:"; echo "$info"; exit 1; }
  dpkg-deb -x "$deb" "$tmp/root"
  for f in usr/bin/brightkeep usr/share/applications/brightkeep.desktop usr/share/icons/hicolor/scalable/apps/brightkeep.svg \
           usr/share/brightkeep/content/catalogue.json; do
    [ -e "$tmp/root/$f" ] || { echo "the package lacks $f"; exit 1; }
  done
else
  echo "no dpkg-deb: installing with cmake --install instead of unpacking a package"
  cmake --install "$build" --prefix "$tmp/root/usr" >/dev/null
fi
exe=$tmp/root/usr/bin/brightkeep
content=$tmp/root/usr/share/brightkeep/content

# The leak checker's suppressions live in the source tree, which the run cannot see.
if [ -n "${LSAN_OPTIONS:-}" ] && [ -f "$source/tests/leak_check.supp" ]; then
  cp "$source/tests/leak_check.supp" "$tmp/leak_check.supp"
  export LSAN_OPTIONS="use_tls=0:suppressions=$tmp/leak_check.supp"
fi
unset BRIGHTKEEP_CONTENT
export SDL_AUDIODRIVER=dummy
play="cd / && \"$exe\" --headless --autoplay --seconds 60 --seed 3 --data-dir \"$tmp/data\" --report \"$tmp/report.json\""
hide="mount -t tmpfs -o size=1m brightkeep-hidden \"$source\" && ! test -e \"$source/content\" && $play"
if unshare -m true 2>/dev/null; then
  unshare -m sh -c "$hide"
elif unshare -rm true 2>/dev/null; then
  unshare -rm sh -c "$hide"
else
  echo "cannot make a mount namespace here: the source tree stays visible; the report must still name the installed content"
  sh -c "$play"
fi

python3 - "$tmp/report.json" "$content" <<'PY'
import json, sys
r = json.load(open(sys.argv[1]))
def need(ok, what):
    if not ok:
        sys.exit(f"installed run: {what}\n{json.dumps(r, indent=1)[:3000]}")
need(r["contentRoot"] == sys.argv[2], f"content came from {r['contentRoot']}, not the installed {sys.argv[2]}")
need(r["errorsLogged"] == 0, "errors were logged")
need(r["wavesWon"] >= 1, "no wave won")
need(r["merges"]["player"] > 0, "no merges")
need(r["gold"]["earned"] > 0, "no gold earned")
need("Gold_lowBits" in r["storedSettings"], "gold not stored")
print("installed run: %d waves won, %d merges, %d gold earned, from %s" %
      (r["wavesWon"], r["merges"]["player"], r["gold"]["earned"], r["contentRoot"]))
PY
