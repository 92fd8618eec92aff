#!/usr/bin/env bash
# Installs the Debian packages the build, the program and the tests need
# (only those that are missing).
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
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
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
