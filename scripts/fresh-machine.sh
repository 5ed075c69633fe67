#!/usr/bin/env bash
# Runs the README's two commands on a new machine: a minimal Debian 12 root
# (debootstrap, minbase, bookworm, from this machine's own apt sources) with a
# clone of the commit under test and a copy of ../shared beside it, as root,
# with only HOME, PATH and LANG set and no standard input. Exits with the
# first failing command's status and prints the tail of its output.
#
# The bootstrapped root is kept pristine in a cache (SEALHOST_FRESH_CACHE,
# default /var/cache/sealhost-fresh) and made again when it is missing or
# damaged; each run unpacks a throwaway copy, which is removed whatever
# happens. The cache also holds the packages apt downloads, shared by runs.
#
# Usage: scripts/fresh-machine.sh [commit, default HEAD]   (as root)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
commit=$(git -C "$top" rev-parse --verify "${1:-HEAD}^{commit}")
shared=$(cd "$top/../shared" && pwd)
cache=${SEALHOST_FRESH_CACHE:-/var/cache/sealhost-fresh}
pristine="$cache/bookworm-minbase.tar"
archives="$cache/apt-archives"
commands=("bash scripts/demo.sh" "bash scripts/test.sh")

[ "$(id -u)" -eq 0 ] ||
  { echo "fresh-machine: must run as root (debootstrap, chroot and mounts)" >&2; exit 1; }
"$top/scripts/install-packages.sh" debootstrap

# The URI of the first apt source that serves bookworm itself, from the
# deb822 file Debian 12 writes, else from a one-line sources.list.
mirror_uri() {
  local file=/etc/apt/sources.list.d/debian.sources
  if [ -f "$file" ]; then
    awk 'BEGIN { RS = ""; FS = "\n" }
         { uri = ""; serves = 0
           for (i = 1; i <= NF; i++) {
             if ($i ~ /^URIs:/) { split($i, w, /[ \t]+/); uri = w[2] }
             if ($i ~ /^Suites:/ && $i ~ /[ \t]bookworm([ \t]|$)/) serves = 1
           }
           if (serves && uri != "") { print uri; exit } }' "$file"
  elif [ -f /etc/apt/sources.list ]; then
    awk '$1 == "deb" && $3 == "bookworm" { print $2; exit }' /etc/apt/sources.list
  fi
}

pristine_is_sound() {
  [ -f "$pristine" ] && [ -f "$pristine.sha256" ] &&
    (cd "$cache" && sha256sum --status -c "$(basename "$pristine").sha256")
}

# Bootstraps into a folder of its own and only then moves the tarball into
# place, so that an interrupted bootstrap never leaves a cache that looks sound.
make_pristine() {
  local uri staging
  uri=$(mirror_uri)
  [ -n "$uri" ] || uri=http://deb.debian.org/debian
  echo "fresh-machine: bootstrapping Debian 12 from $uri"
  local started=$SECONDS
  mkdir -p "$cache"
  staging=$(mktemp -d "$cache/staging.XXXXXX")
  debootstrap --variant=minbase --include=git,ca-certificates bookworm \
    "$staging/root" "$uri" > "$staging/log" 2>&1 ||
    { tail -n 30 "$staging/log" >&2; rm -rf --one-file-system "$staging"; exit 1; }
  tar -C "$staging/root" -cf "$staging/root.tar" .
  (cd "$staging" && sha256sum root.tar | sed "s/root\.tar/$(basename "$pristine")/" > root.tar.sha256)
  mv "$staging/root.tar" "$pristine"
  mv "$staging/root.tar.sha256" "$pristine.sha256"
  rm -rf --one-file-system "$staging"
  echo "fresh-machine: bootstrapped and cached in $((SECONDS - started)) s"
}

pristine_is_sound || make_pristine

run=$(mktemp -d "${TMPDIR:-/var/tmp}/sealhost-fresh.XXXXXX")
root="$run/root"

# Mount points at or below the throwaway root, deepest first.
mounts_below_root() {
  awk -v root="$root" '$2 == root || index($2, root "/") == 1 { print $2 }' /proc/mounts |
    awk '{ print length($0) " " $0 }' | sort -rn | cut -d' ' -f2-
}

# Processes left inside the root (a wineserver, say) keep its mounts busy.
kill_processes_in_root() {
  local proc
  for proc in /proc/[0-9]*; do
    [ "$(readlink "$proc/root" 2>/dev/null)" = "$root" ] && kill -KILL "${proc#/proc/}" 2>/dev/null
  done
  return 0
}

finish() {
  local point
  kill_processes_in_root
  sleep 1
  for point in $(mounts_below_root); do
    umount "$point" 2>/dev/null || umount -l "$point" || true
  done
  if [ -n "$(mounts_below_root)" ]; then
    echo "fresh-machine: still mounted below $root; left in place:" >&2
    mounts_below_root >&2
    return
  fi
  rm -rf --one-file-system "$run"
}
trap finish EXIT

mkdir "$root"
tar -C "$root" -xf "$pristine"
# apt inside reaches the same archives as this machine, by the same names.
cp /etc/resolv.conf "$root/etc/resolv.conf"
if [ -f /etc/apt/sources.list.d/debian.sources ]; then
  cp /etc/apt/sources.list.d/debian.sources "$root/etc/apt/sources.list.d/"
  rm -f "$root/etc/apt/sources.list"
fi

mkdir -p "$root/work"
git clone -q --no-local "$top" "$root/work/sealhost"
git -C "$root/work/sealhost" checkout -q --detach "$commit"
cp -a "$shared" "$root/work/shared"

mount --bind /proc "$root/proc"
mount --bind /sys "$root/sys"
mount --bind /dev "$root/dev"
mount --bind /dev/pts "$root/dev/pts"
mount -t tmpfs tmpfs "$root/dev/shm"
mkdir -p "$archives/partial"
mount --bind "$archives" "$root/var/cache/apt/archives"

echo "fresh-machine: commit $commit in a new Debian 12 root"
status=0
for command in "${commands[@]}"; do
  log="$run/$(echo "$command" | tr -c 'a-z0-9\n' '-').log"
  echo "fresh-machine: $command"
  started=$SECONDS
  command_status=0
  chroot "$root" /usr/bin/env -i HOME=/root LANG=C.UTF-8 \
      PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
      bash -c "cd /work/sealhost && $command" < /dev/null 2>&1 | tee "$log" ||
    command_status=${PIPESTATUS[0]}
  echo "fresh-machine: $command: status $command_status after $((SECONDS - started)) s"
  if [ "$command_status" -ne 0 ]; then
    echo "fresh-machine: the last lines of $command:"
    tail -n 60 "$log"
    [ "$status" -ne 0 ] || status=$command_status
  fi
done
exit "$status"
