#!/usr/bin/env bash
# Installs the Debian packages the build, the program and the tests need
# (only those that are missing).
set -euo pipefail

packages=(
  cmake ninja-build g++ lld pkg-config
  qt6-base-dev qt6-base-dev-tools
  libfbclient2 firebird-dev firebird3.0-server-core firebird3.0-utils
  fonts-noto-core
  libssl-dev
  libgtest-dev libbenchmark-dev
  poppler-utils qt6-translations-l10n
)
for arg in "$@"; do
  case "$arg" in
    --server) packages+=(firebird3.0-server) ;;
    # clang with its libFuzzer and sanitizer runtimes (scripts/fuzz.sh)
    --fuzz) packages+=(clang libclang-rt-14-dev) ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# A fresh machine often runs its own updates first: while another apt or dpkg
# holds the package manager's lock, wait for it (checking every
# ZELKAF_APT_WAIT_STEP seconds, up to ZELKAF_APT_WAIT seconds, 30 minutes by
# default) instead of failing.
wait_limit=${ZELKAF_APT_WAIT:-1800}
wait_step=${ZELKAF_APT_WAIT_STEP:-10}
apt_waiting() {
  local waited=0 log status
  log=$(mktemp)
  while true; do
    status=0
    "$@" 2>"$log" || status=$?
    cat "$log" >&2
    if [ "$status" -eq 0 ]; then
      rm -f "$log"
      return 0
    fi
    if ! grep -qiE 'could not get lock|unable to acquire the dpkg|unable to lock' "$log" \
       || [ "$waited" -ge "$wait_limit" ]; then
      rm -f "$log"
      return "$status"
    fi
    echo "the package manager is busy (another update or installation); waiting ..." >&2
    sleep "$wait_step"
    waited=$((waited + wait_step))
  done
}

if [ ${#missing[@]} -gt 0 ]; then
  sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  echo "installing: ${missing[*]}"
  lock_wait=(-o "DPkg::Lock::Timeout=$wait_limit")
  apt_waiting "${sudo[@]}" apt-get "${lock_wait[@]}" update -qq
  apt_waiting "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get "${lock_wait[@]}" install -y -qq --no-install-recommends "${missing[@]}"
fi
