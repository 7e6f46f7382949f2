#!/usr/bin/env bash
# Regenerates the converters' code tables into a temporary folder and compares them with the
# committed ones; any difference (or a table missing on either side) fails.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
committed="$top/src/encoding/tables"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

(cd "$top" && python3 tools/gen_codepage_tables.py "$tmp")

status=0
for f in "$tmp"/*.inc; do
  name=$(basename "$f")
  if [ ! -f "$committed/$name" ]; then
    echo "missing: src/encoding/tables/$name (run: python3 tools/gen_codepage_tables.py)" >&2
    status=1
  elif ! diff -u "$committed/$name" "$f" >&2; then
    echo "out of date: src/encoding/tables/$name (run: python3 tools/gen_codepage_tables.py)" >&2
    status=1
  fi
done
for f in "$committed"/*.inc; do
  [ -e "$f" ] || continue
  name=$(basename "$f")
  if [ ! -f "$tmp/$name" ]; then
    echo "not made by the generator: src/encoding/tables/$name" >&2
    status=1
  fi
done
[ "$status" -eq 0 ] && echo "generated tables are up to date"
exit "$status"
