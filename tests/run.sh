#!/usr/bin/env bash
# Installs what a fresh machine lacks, builds the program plainly and with the sanitizers,
# and runs every test of both builds against a private X server.
set -euo pipefail
cd "$(dirname "$0")/.."

faltan=()
command -v Xvfb >/dev/null || faltan+=(xvfb)
command -v xdotool >/dev/null || faltan+=(xdotool)
command -v xwd >/dev/null || faltan+=(x11-apps)
command -v xwininfo >/dev/null || faltan+=(x11-utils)
[ -e /usr/include/X11/Xlib.h ] || faltan+=(libx11-dev)
[ -e /usr/include/GL/glut.h ] || faltan+=(freeglut3-dev)
[ -e /usr/include/GL/glu.h ] || faltan+=(libglu1-mesa-dev)
[ -e /usr/include/gtest/gtest.h ] || faltan+=(libgtest-dev)
python3 -c 'import pexpect' 2>/dev/null || faltan+=(python3-pexpect)
# cpack's Debian package: dpkg-shlibdeps works out its dependencies, with file's help.
command -v dpkg-shlibdeps >/dev/null || faltan+=(dpkg-dev)
command -v file >/dev/null || faltan+=(file)
if [ ${#faltan[@]} -gt 0 ]; then
    apt-get update -q
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${faltan[@]}"
fi

nucleos=$(nproc)
# The tests and the benchmark's window are off by default; both builds need them.
opciones=(-DCODIGO_BARRAS_TESTS=ON -DCODIGO_BARRAS_BENCH=ON)
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo "${opciones[@]}"
cmake --build build -j "$nucleos"
cmake -S . -B build-san -DCMAKE_BUILD_TYPE=Debug -DCODIGO_BARRAS_SANITIZERS=ON "${opciones[@]}"
cmake --build build-san -j "$nucleos"

con_pantalla=tests/con_pantalla.sh
bash "$con_pantalla" ctest --test-dir build --output-on-failure -j "$nucleos"
bash "$con_pantalla" ctest --test-dir build-san --output-on-failure -j "$nucleos"
