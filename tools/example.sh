#!/usr/bin/env bash
# Builds the Linux programs, checks the example livery in a scratch copy of
# the example aircraft, and the aircraft, registers it, prints the lines that the run added to aircraft.cfg, shows
# that a second run changes nothing and that uninstall gives the original
# file back; then builds the shipped 32-bit Windows programs and packs the
# livery with them into build/RedLivery.zip. It builds only what it shows,
# the Linux programs first, so that the run comes as soon as they are made;
# `cmake --build build` builds the rest.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh build
# The build's own progress lines, which say how far it is; errors show in full.
progress() { grep --line-buffered -E '^\[ *[0-9]+%\]' || true; }
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
echo "building the Linux programs setup, uninstall and check"
cmake --build build -j2 --target setup uninstall check | progress

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cp -r example/Jet "$scratch/"
livery="$scratch/Jet/texture.Red"
cp build/setup build/uninstall "$livery/"
echo "check says of the livery, before setup runs:"
code=0
build/check "$livery" | sed 's/^/  /' || code=$?
echo "check ended with exit code $code"
[ "$code" -eq 0 ] || exit "$code"
echo "check says of the aircraft, as a user asks why a livery does not show:"
build/check "$scratch/Jet" | sed 's/^/  /' || code=$?
echo "check ended with exit code $code"
[ "$code" -eq 0 ] || exit "$code"
(cd / && "$livery/setup") || code=$?
echo "setup ended with exit code $code; it added to aircraft.cfg:"
diff --old-line-format= --unchanged-line-format= --new-line-format='  %L' \
  example/Jet/aircraft.cfg "$scratch/Jet/aircraft.cfg" | tr -d '\r' || true
[ "$code" -eq 0 ] || exit "$code"

cp "$scratch/Jet/aircraft.cfg" "$scratch/registered.cfg"
(cd / && "$livery/setup") || code=$?
if cmp -s "$scratch/registered.cfg" "$scratch/Jet/aircraft.cfg"; then
  echo "a second run ended with exit code $code and left aircraft.cfg as it was"
else
  echo "a second run ended with exit code $code and changed aircraft.cfg"
  exit 1
fi

(cd / && "$livery/uninstall") || code=$?
if cmp -s example/Jet/aircraft.cfg "$scratch/Jet/aircraft.cfg"; then
  echo "uninstall ended with exit code $code and gave the original aircraft.cfg back"
else
  echo "uninstall ended with exit code $code and left aircraft.cfg other than the original"
  exit 1
fi

# The livery as its author ships it: the folder with the shipped programs in
# it, built as the top build builds its 32-bit Windows half.
echo "building the shipped 32-bit Windows programs setup.exe, uninstall.exe and check.exe"
cmake -S . -B build/windows-i686 -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/toolchains/i686-w64-mingw32.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DWARNINGS_AS_ERRORS=OFF -DBUILD_TESTING=OFF >/dev/null
cmake --build build/windows-i686 -j2 --target setup uninstall check | progress
mkdir "$scratch/pack"
cp -r example/Jet/texture.Red "$scratch/pack/texture.Red"
cp build/windows-i686/setup.exe build/windows-i686/uninstall.exe build/windows-i686/check.exe \
  "$scratch/pack/texture.Red/"
rm -f build/RedLivery.zip
(cd "$scratch/pack" && zip -qr "$OLDPWD/build/RedLivery.zip" texture.Red)
echo "packed the livery with the shipped programs: build/RedLivery.zip"
exit "$code"
