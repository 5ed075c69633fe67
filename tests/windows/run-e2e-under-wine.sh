#!/usr/bin/env bash
# Runs the end-to-end suite of a native build against the 64-bit Windows build
# of the host under Wine, in a private Wine prefix with one wineserver kept
# alive for the whole run. Exits with the suite's status.
# Usage: tests/windows/run-e2e-under-wine.sh BUILD_DIR_NATIVE BUILD_DIR_WIN64 [gtest arguments]
set -euo pipefail
native=$(cd "$1" && pwd)
win64=$(cd "$2" && pwd)
shift 2
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver

work=$(mktemp -d)
export WINEPREFIX="$work/prefix"
# Wine keeps its server's socket folder under TMPDIR; the suite's folders go
# there too, and all goes when the run ends.
export TMPDIR="$work"
# Wine's own messages would land in the host's stderr, which the suite
# compares byte for byte. Mono and Gecko are of no use to a console program.
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
finish() {
  "$wineserver" -k 2>/dev/null || true
  rm -rf "$work"
}
trap finish EXIT

mkdir "$WINEPREFIX"
"$wineserver" -p
# Made before the suite: making the prefix prints notes on stderr.
"$wine" wineboot --init >/dev/null 2>&1
# The prefix's registry sets TEMP and TMP for every process; without them Wine
# takes the suite's WINETEMP and WINETMP, so that each run names its own
# temporary folder.
for key in 'HKCU\Environment' \
           'HKLM\System\CurrentControlSet\Control\Session Manager\Environment'; do
  for name in TEMP TMP; do
    "$wine" reg delete "$key" /v "$name" /f >/dev/null 2>&1 || true
  done
done

# A Russian locale gives Wine the ANSI code page 1251 for the case of a
# Cyrillic temporary folder; made privately when the system has none.
if ! locale -a 2>/dev/null | grep -qix 'ru_RU\.utf-\?8'; then
  mkdir "$work/locale"
  localedef -i ru_RU -f UTF-8 "$work/locale/ru_RU.UTF-8" 2>/dev/null ||
    { echo "cannot make the locale ru_RU.UTF-8 (package locales)" >&2; exit 1; }
  export LOCPATH="$work/locale"
fi

cd "$work"
status=0
SEALHOST_TARGET=windows \
SEALHOST_LAUNCHER="$wine" \
SEALHOST_BINARY="$win64/host/sealhost.exe" \
SEALHOST_STANDIN_DIR="$win64/tests/standins" \
  "$native/tests/e2e/e2e_test" "$@" || status=$?
exit "$status"
