#!/usr/bin/env bash
# Installs what is missing, builds the program and its database tool (not the
# tests and benchmarks), creates an embedded demo database on the first run
# and starts the program on its login form.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
bash scripts/build.sh zelkaf zelkaf-initdb

app=build/app
demo="$PWD/$app/zelkaf-demo.fdb"
if [ ! -f "$demo" ] || [ ! -f "$app/zelkaf.ini" ] || [ ! -f "$app/zelkaf.conn" ]; then
  # A new demo never replaces an earlier one's ledger, nor inherits its
  # attached files (one database per year beside it).
  earlier=$(ls -d "$demo" "$PWD/$app"/zelkaf-demoAttachments_*.fdb 2>/dev/null || true)
  if [ -n "$earlier" ]; then
    echo "The demo's settings files or its database are missing, and these files of an earlier demo are there:" >&2
    echo "$earlier" >&2
    echo "They are kept. Move them away to have a new demo database made." >&2
    exit 1
  fi
  password=$(head -c 12 /dev/urandom | base64 | tr -d '/+=' | head -c 12)
  ZELKAF_ADMIN_PASSWORD="$password" "$app/zelkaf-initdb" --demo \
    --title "مؤسسة تجريبية" --write-settings "$app" "$demo"
  echo
  echo "Demo database: $demo"
  echo "Log in as 'admin' with the password: $password"
  echo "(shown only now; it is stored nowhere in clear)"
  echo
fi
exec "$app/zelkaf"
