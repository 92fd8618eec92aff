#!/usr/bin/env bash
# scripts/deps.sh against a package manager that someone else holds: it waits
# while the lock is taken and goes on once it is free, and a failure of
# another kind still fails at once. apt-get, dpkg-query and sudo are stand-ins
# on PATH that log their calls; nothing is installed.
set -euo pipefail
deps=${1:?path of scripts/deps.sh}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"

cat >"$work/bin/dpkg-query" <<'STUB'
#!/usr/bin/env bash
exit 1
STUB
cat >"$work/bin/sudo" <<'STUB'
#!/usr/bin/env bash
exec "$@"
STUB
# Fails the first $BUSY calls of each command with apt's lock message (or
# with $OTHER_ERROR when it is set).
cat >"$work/bin/apt-get" <<'STUB'
#!/usr/bin/env bash
cmd=""
for a in "$@"; do case "$a" in update|install) cmd=$a ;; esac; done
echo "$cmd $*" >>"$STUB_LOG"
if [ -n "${OTHER_ERROR:-}" ]; then echo "$OTHER_ERROR" >&2; exit 100; fi
n=$(grep -c "^$cmd " "$STUB_LOG")
if [ "$n" -le "$BUSY" ]; then
  echo "E: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 4242 (unattended-upgr)" >&2
  exit 100
fi
STUB
chmod +x "$work/bin/"*

fail() { echo "FAIL: $*" >&2; exit 1; }

run() {
  : >"$work/log"
  PATH="$work/bin:$PATH" STUB_LOG="$work/log" ZELKAF_APT_WAIT_STEP=0 "$@" bash "$deps" >"$work/out" 2>&1
}

# Busy for two tries of each command: both wait, then the packages come.
run env BUSY=2 || { cat "$work/out"; fail "deps.sh gave up while the lock was held"; }
[ "$(grep -c '^update ' "$work/log")" -eq 3 ] || fail "update was not retried until the lock was free"
[ "$(grep -c '^install ' "$work/log")" -eq 3 ] || fail "install was not retried until the lock was free"
grep -q 'DPkg::Lock::Timeout' "$work/log" || fail "apt-get is not told to wait for the dpkg lock"
grep -q 'qt6-base-dev' "$work/log" || fail "the missing packages were not installed"

# Held for longer than the limit: it stops with apt's failure.
if run env BUSY=1000 ZELKAF_APT_WAIT=0; then fail "deps.sh succeeded without the lock"; fi
[ "$(grep -c '^update ' "$work/log")" -eq 1 ] || fail "waited past the limit"

# Another failure is not waited for.
if run env BUSY=0 OTHER_ERROR="E: Unable to locate package qt6-base-dev"; then fail "a failed update passed"; fi
[ "$(wc -l <"$work/log")" -eq 1 ] || fail "a failure other than the lock was retried"
grep -q 'Unable to locate package' "$work/out" || fail "apt's own message was not shown"
echo "ok"
