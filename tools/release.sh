#!/usr/bin/env bash
# Builds the shipped 32-bit Windows programs (setup and uninstall, which a
# livery carries, and check, for its author) from a clean build folder and
# packs them, with README.txt, LICENSE.txt and SHA256SUMS, into
# dist/livery-registration-<version>.zip. The same source gives the same
# bytes: the programs carry no build path and no link time, and the zip has
# a fixed entry order, every entry the time of the source's last commit,
# the same permissions, and no extra fields.
# Usage: tools/release.sh [BUILD_FOLDER]   (build-release by default)
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh build
version=$(sed -n 's/^project(LiveryRegistration VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
name=livery-registration-$version
build=${1:-build-release}

rm -rf "$build"
echo "building the shipped programs, version $version, in $build"
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/toolchains/i686-w64-mingw32.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DWARNINGS_AS_ERRORS=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j2 --target setup uninstall check | { grep --line-buffered -E '^\[ *[0-9]+%\]' || true; }

stage=$build/release
mkdir -p "$stage" dist
cp "$build/setup.exe" "$build/uninstall.exe" "$build/check.exe" "$stage/"
# Plain text with Windows line ends, for Notepad.
sed 's/$/\r/' release/README.txt >"$stage/README.txt"
sed 's/$/\r/' LICENSE >"$stage/LICENSE.txt"
(cd "$stage" && sha256sum setup.exe uninstall.exe check.exe >SHA256SUMS)
entries=(setup.exe uninstall.exe check.exe README.txt LICENSE.txt SHA256SUMS)
export TZ=UTC0
stamp=$(git log -1 --format=%cd --date=format-local:%Y%m%d%H%M.%S 2>/dev/null || echo 202601010000.00)
for entry in "${entries[@]}"; do
  chmod 0644 "$stage/$entry"
  touch -t "$stamp" "$stage/$entry"
done
rm -f "dist/$name.zip"
(cd "$stage" && zip -X -D -q "$OLDPWD/dist/$name.zip" "${entries[@]}")
echo "dist/$name.zip"
sha256sum "dist/$name.zip"
