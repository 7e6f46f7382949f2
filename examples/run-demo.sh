#!/usr/bin/env bash
# Starts the printer emulator on a free port, runs the demo against it, and shows what the
# emulator received. Argument: the build folder.
set -euo pipefail
build=${1:?build folder}
work=$(mktemp -d /tmp/kvrsdk-demo-XXXXXX)
"$build/printer-emulator" --port 0 --port-file "$work/port" --listing "$work/listing.txt" \
  --png-dir "$work" --once &
emulator=$!
trap 'kill $emulator 2>/dev/null || true' EXIT
for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.05; done
port=$(cat "$work/port")
echo "== demo program (printer emulator on 127.0.0.1:$port)"
status=0
"$build/demo" "NET127.0.0.1:$port" "$work/demo-picture.bmp" || status=$?
# With --once the emulator ends after the demo's connection; it is stopped if the demo never made one.
for _ in $(seq 100); do kill -0 $emulator 2>/dev/null || break; sleep 0.05; done
kill $emulator 2>/dev/null || true
wait $emulator 2>/dev/null || true
trap - EXIT
echo
echo "== what the printer received, one command per line"
cat "$work/listing.txt"
if ls "$work"/*.png >/dev/null 2>&1; then
  echo
  echo "== pictures the printer would print (PNG files):"
  ls "$work"/*.png
fi
echo
echo "(files kept in $work)"
if [ "$status" -ne 0 ]; then
  echo "the demo failed (exit status $status): see its results above" >&2
fi
exit "$status"
