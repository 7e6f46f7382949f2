#!/usr/bin/env bash
# ./run without a command, or with a wrong one, prints its usage and installs nothing: package
# tools that record any call stand in for dpkg-query, apt-get and sudo.
set -euo pipefail
run=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
for tool in dpkg-query apt-get sudo; do
  printf '#!/bin/sh\necho "%s $*" >> "%s/calls"\nexit 1\n' "$tool" "$tmp" > "$tmp/$tool"
  chmod +x "$tmp/$tool"
done
for args in "" "bogus"; do
  status=0
  PATH="$tmp:$PATH" "$run" $args > "$tmp/out" 2> "$tmp/err" || status=$?
  if [ "$status" -eq 0 ]; then
    echo "./run $args: exit status 0" >&2
    exit 1
  fi
  if ! grep -q "usage: ./run demo | ./run test" "$tmp/err"; then
    echo "./run $args: no usage on stderr" >&2
    exit 1
  fi
  if [ -e "$tmp/calls" ]; then
    echo "./run $args looked for or installed packages:" >&2
    cat "$tmp/calls" >&2
    exit 1
  fi
done
PATH="$tmp:$PATH" "$run" --help > "$tmp/out"
grep -q "^  demo " "$tmp/out" && grep -q "^  test " "$tmp/out"
[ ! -e "$tmp/calls" ]
