#!/bin/sh
# Builds the program as Debian builds its own packages, with the hardening
# flags of dpkg-buildflags (PIE, stack protector, _FORTIFY_SOURCE, full
# RELRO, BIND_NOW), in a build directory of its own, and makes the Debian
# package from it with CPack.
#   build_package.sh SOURCE_DIR BUILD_DIR [PACKAGE_DIR]
# CMAKE, CPACK and JOBS name other commands and another number of jobs.
set -eu
source=$(cd "$1" && pwd)
build=$2
output=${3:-$build}
cmake=${CMAKE:-cmake}
cpack=${CPACK:-cpack}

export DEB_BUILD_MAINT_OPTIONS=hardening=+all
# dpkg-buildflags maps the directory it runs in out of the debug paths.
flags() { (cd "$source" && dpkg-buildflags --get "$1"); }
"$cmake" -S "$source" -B "$build" -DCMAKE_BUILD_TYPE=Release -DKVR_TESTS=OFF -DKVR_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="$(flags CPPFLAGS) $(flags CXXFLAGS)" -DCMAKE_EXE_LINKER_FLAGS="$(flags LDFLAGS)" >/dev/null
"$cmake" --build "$build" -j "${JOBS:-2}" --target kvr-app
"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$output"
