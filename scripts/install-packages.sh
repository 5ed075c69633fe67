#!/usr/bin/env bash
# Installs the Debian packages named that are not installed yet, or, with no
# names, those of scripts/packages.txt. A name with an architecture suffix
# (wine32:i386) adds that architecture to dpkg first. Uses sudo unless root.
# Usage: scripts/install-packages.sh [package...]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)

wanted=("$@")
if [ ${#wanted[@]} -eq 0 ]; then
  while read -r package; do
    case "$package" in ''|'#'*) continue ;; esac
    wanted+=("$package")
  done < "$top/scripts/packages.txt"
fi

missing=()
for package in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
    missing+=("$package")
done
[ ${#missing[@]} -gt 0 ] || exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo
for package in "${missing[@]}"; do
  case "$package" in
    *:*) arch=${package##*:}
         dpkg --print-foreign-architectures | grep -qx "$arch" ||
           $sudo dpkg --add-architecture "$arch" ;;
  esac
done
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
