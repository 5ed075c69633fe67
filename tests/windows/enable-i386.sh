#!/usr/bin/env bash
# Makes 32-bit x86 programs (32-bit Wine above all) run on this machine, or
# fails naming what is missing. A kernel with ia32 support runs them as they
# are; one without runs them through qemu's i386 user-mode emulator, which
# needs a binfmt_misc entry for i386 ELF files that Debian does not register
# on an amd64 host. An entry already there is left alone.
# Usage: tests/windows/enable-i386.sh   (root or sudo where an entry must be added)
set -euo pipefail
probe=/usr/lib/wine/wine
binfmt=/proc/sys/fs/binfmt_misc
emulator=/usr/bin/qemu-i386-static

runs_32_bit() { "$probe" --version >/dev/null 2>&1; }

# Runs a command as root: directly as root, else through sudo.
as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

fail() {
  echo "32-bit programs cannot run here: $*" >&2
  exit 1
}

[ -x "$probe" ] || fail "$probe is missing (package wine32:i386)"
runs_32_bit && exit 0

[ -x "$emulator" ] || fail "the kernel runs no 32-bit code and $emulator is missing (package qemu-user-static)"
[ "$(id -u)" -eq 0 ] || command -v sudo >/dev/null ||
  fail "the kernel runs no 32-bit code, and only root (or sudo) can register $emulator with binfmt_misc"
if [ ! -e "$binfmt/register" ]; then
  as_root mount -t binfmt_misc binfmt_misc "$binfmt" 2>/dev/null ||
    fail "the kernel runs no 32-bit code and binfmt_misc cannot be mounted at $binfmt"
fi
# F opens the emulator now, so the entry also serves programs in a chroot
# that has no emulator of its own.
[ -e "$binfmt/qemu-i386" ] ||
  printf '%s' ':qemu-i386:M::\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00:\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff:/usr/bin/qemu-i386-static:F' \
    | as_root tee "$binfmt/register" >/dev/null || fail "binfmt_misc refused the entry for $emulator"
runs_32_bit || fail "$probe still does not start; the binfmt_misc entry qemu-i386 is: $(cat "$binfmt/qemu-i386" 2>/dev/null | tr '\n' ' ')"
