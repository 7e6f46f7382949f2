#!/usr/bin/env bash
# Installs the built library into a temporary prefix, then builds and runs one C program against
# it with pkg-config and one with CMake's find_package.
set -euo pipefail
build=$1
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
prefix="$tmp/prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null

pc=$(find "$prefix" -name kvrsdk.pc)
libdir=$(dirname "$(find "$prefix" -name 'libkvrsdk.so' | head -n 1)")
export PKG_CONFIG_PATH=$(dirname "$pc")
got=$(cd "$(pkg-config --variable=prefix kvrsdk)" && pwd -P)
want=$(cd "$prefix" && pwd -P)
if [ "$got" != "$want" ]; then
  echo "pkg-config names prefix $got, installed in $want" >&2
  exit 1
fi
cc "$here/consumer.c" $(pkg-config --cflags --libs kvrsdk) -o "$tmp/pkg-config-consumer"
LD_LIBRARY_PATH="$libdir" "$tmp/pkg-config-consumer"

cmake -S "$here/cmake-consumer" -B "$tmp/cmake-build" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$tmp/cmake-build" >/dev/null
LD_LIBRARY_PATH="$libdir" "$tmp/cmake-build/consumer"
