# Debian roots of other releases than the development environment's, for tools/wheel and
# tools/test-wheel: made once with mmdebstrap, cached under $VELVANE_DEVENV_CACHE (default
# /var/cache/velvane-devenv) by a key of what they hold, and run on a throwaway layer each time.
# Sourced, not run.

roots_cache=${VELVANE_DEVENV_CACHE:-/var/cache/velvane-devenv}
roots_mirror=${VELVANE_DEVENV_MIRROR:-http://deb.debian.org/debian}

# root_dir NAME WORD...: the cache folder of the root NAME whose make-up WORD... describe.
root_dir() {
  local name=$1; shift
  echo "$roots_cache/$name-$(printf '%s\n' "$@" | sort | sha256sum | cut -c1-16)"
}

# make_root FOLDER MMDEBSTRAP_ARG...: unless FOLDER exists, makes it with mmdebstrap (in a
# scratch folder, renamed into place once done), under a lock of its own; the argument TARGET
# stands for the folder being made.
make_root() {
  local dir=$1; shift
  mkdir -p "$roots_cache"
  [ -d "$dir" ] && return 0
  command -v mmdebstrap >/dev/null || { apt-get update -qq && apt-get install -y -qq mmdebstrap; } >&2
  (
    exec 9>"$dir.lock"
    flock 9
    [ -d "$dir" ] && exit 0
    tmp=$(mktemp -d "$roots_cache/build.XXXXXX")
    echo "${0##*/}: building the root $dir (a few minutes, once)" >&2
    if ! mmdebstrap --mode=root --aptopt='Acquire::Check-Valid-Until "false"' \
         "${@/#TARGET/$tmp/root}" >&2; then
      rm -rf "$tmp"
      exit 1
    fi
    mv "$tmp/root" "$dir"
    rm -rf "$tmp"
  )
}

# run_in_root FOLDER COMMAND...: runs COMMAND as root in the root FOLDER, on a throwaway layer,
# with the repository at /src (the working folder) and no network.
run_in_root() {
  unshare -m -n --propagation private -- bash -s -- "$1" "$roots_cache" "$repo" "${@:2}" <<'INNER'
set -e
lower=$1 cache=$2 repo=$3; shift 3
ip link set lo up 2>/dev/null || true
mnt=$(mktemp -d "$cache/mnt-root.XXXXXX")
mount -t tmpfs tmpfs "$mnt"
mkdir "$mnt/upper" "$mnt/work" "$mnt/root"
root=$mnt/root
mount -t overlay overlay -o "lowerdir=$lower,upperdir=$mnt/upper,workdir=$mnt/work" "$root"
mkdir -p "$root/src"
mount --bind "$repo" "$root/src"
mount -t proc proc "$root/proc"
mount --rbind /dev "$root/dev"
mount -t tmpfs tmpfs "$root/tmp"
status=0
chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 \
  bash -c 'cd /src && exec "$@"' root "$@" || status=$?
umount -l "$mnt" 2>/dev/null || true
rmdir "$mnt" 2>/dev/null || true
exit $status
INNER
}
