#!/usr/bin/env bash
# Installs the built library into a temporary prefix, then builds and runs one C program against
# it with pkg-config and one with CMake's find_package; each checks that its package's version is
# the installed header's.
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
# The version in the installed header, the pkg-config file, the CMake package and the library's
# file name must be one: consumer.c compares the header with the package's.
version=$(pkg-config --modversion kvrsdk)
if [ ! -e "$libdir/libkvrsdk.so.$version" ]; then
  echo "pkg-config says version $version, but $libdir holds no libkvrsdk.so.$version" >&2
  exit 1
fi
cc "$here/consumer.c" -DKVRSDK_PACKAGE_VERSION="\"$version\"" $(pkg-config --cflags --libs kvrsdk) \
  -o "$tmp/pkg-config-consumer"
LD_LIBRARY_PATH="$libdir" "$tmp/pkg-config-consumer"

cmake -S "$here/cmake-consumer" -B "$tmp/cmake-build" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$tmp/cmake-build" >/dev/null
LD_LIBRARY_PATH="$libdir" "$tmp/cmake-build/consumer"

cmake -S "$here/subproject" -B "$tmp/subproject-build" -DKVRSDK_SOURCE_DIR="$here/../.." >/dev/null
