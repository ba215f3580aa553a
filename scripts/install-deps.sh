#!/usr/bin/env bash
# Installs the Debian 12 packages the build needs. Idempotent: a package that is
# already installed is left alone, and when nothing is missing nothing touches the
# network. When another installation holds the package manager's lock, it waits
# for it (up to QZ_APT_WAIT seconds, default 600) and says so; when packages
# cannot be installed, it names them.
set -euo pipefail

packages=(
  build-essential cmake ninja-build
  zlib1g-dev libpng-dev nlohmann-json3-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang-14 libclang-rt-14-dev
  qt6-base-dev qt6-qpa-plugins fonts-wqy-microhei fonts-noto-cjk
)

# The packages of the list that are not installed, one a line.
missing_packages() {
  local p
  for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
      echo "$p"
    fi
  done
}

mapfile -t missing < <(missing_packages)
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=
if [ "$(id -u)" -ne 0 ]; then
  SUDO=sudo
fi
export DEBIAN_FRONTEND=noninteractive
wait_limit=${QZ_APT_WAIT:-600}
deadline=$(($(date +%s) + wait_limit))
log=$(mktemp "${TMPDIR:-/tmp}/install-deps.XXXXXX")
trap 'rm -f "$log"' EXIT

# Runs apt-get with the arguments. apt-get itself waits for the lock of the
# package database (DPkg::Lock::Timeout); a lock it does not wait for (the
# package lists, the download cache) makes it fail at once with "Could not
# get lock", and then the call is tried again every 10 s until the deadline.
apt_get() {
  local said=0 left status
  while :; do
    left=$((deadline - $(date +%s)))
    [ "$left" -gt 0 ] || left=1
    set +e
    $SUDO env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout="$left" "$@" 2> >(tee "$log" >&2)
    status=$?
    wait
    set -e
    [ "$status" -ne 0 ] || return 0
    grep -qE 'Could not get lock|Unable to acquire the dpkg frontend lock|Unable to lock' "$log" || return "$status"
    [ "$(date +%s)" -lt "$deadline" ] || {
      echo "install-deps: the package manager stayed busy for ${wait_limit} s; giving up" >&2
      return "$status"
    }
    if [ "$said" = 0 ]; then
      echo "install-deps: another package installation is running; waiting for it (up to ${wait_limit} s)" >&2
      said=1
    fi
    sleep 10
  done
}

echo "install-deps: installing ${missing[*]}"
if ! apt_get update || ! apt_get install -y --no-install-recommends "${missing[@]}"; then
  mapfile -t still < <(missing_packages)
  echo "install-deps: FAILED: these packages could not be installed: ${still[*]:-${missing[*]}}" >&2
  exit 1
fi
