#!/usr/bin/env bash
# Builds the Debian package build-package/ponzo_VERSION_ARCH.deb; arguments go to
# cmake, e.g. -DPONZO_PACKAGE_MAINTAINER="Name <address>".
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
# A folder of its own without the tests, so packaging builds only the programs.
cmake -S . -B build-package -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPONZO_BUILD_TESTS=OFF "$@" >/dev/null
cmake --build build-package -j"$(nproc)"
cd build-package
cpack -G DEB
ls -1 "$PWD"/ponzo_*.deb
