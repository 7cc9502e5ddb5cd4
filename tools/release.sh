#!/usr/bin/env bash
# Builds the shipped 32-bit Windows programs (setup, uninstall and check,
# which a livery carries) from a clean build folder and
# packs them, with README.txt, LICENSE.txt and SHA256SUMS, into
# dist/livery-registration-<version>.zip, <version> being the version alone
# for the commit tagged v<version>, else 1.1.0-dev+<commit> (CMakeLists.txt
# says how). The same source gives the same
# bytes: the programs carry no build path and no link time, and the zip has
# a fixed entry order, every entry the time of the source's last commit,
# the same permissions, and no extra fields.
# Usage: tools/release.sh [BUILD_FOLDER]   (build-release by default)
#
# Signing on request: with SIGN_PKCS12 naming the author's code-signing
# certificate and key (a .p12 file) and SIGN_PASSWORD_FILE a file that holds
# its password, every program is signed with Authenticode (SHA-256) before
# SHA256SUMS is written; SIGN_TIMESTAMP_URL, when set, adds a timestamp from
# that server. The signing time is the source's last commit, so that two
# signed releases with the same key and no timestamp are the same bytes.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -n "${SIGN_PKCS12:-}" ]; then
  bash tools/install-deps.sh sign
else
  bash tools/install-deps.sh build
fi
build=${1:-build-release}

rm -rf "$build"
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/toolchains/i686-w64-mingw32.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DWARNINGS_AS_ERRORS=ON -DBUILD_TESTING=OFF >/dev/null
# The version the build carries: the version alone from the commit tagged
# as its release, else what it was built from (CMakeLists.txt).
version=$(cat "$build/version.txt")
name=livery-registration-$version
echo "building the shipped programs, version $version, in $build"
cmake --build "$build" -j2 --target setup uninstall check | { grep --line-buffered -E '^\[ *[0-9]+%\]' || true; }

stage=$build/release
mkdir -p "$stage" dist
# Whatever happens below, no zip of an earlier attempt stands for this one.
rm -f "dist/$name.zip"
programs=(setup.exe uninstall.exe check.exe)
cp "${programs[@]/#/$build/}" "$stage/"
export TZ=UTC0
stamp=$(git log -1 --format=%cd --date=format-local:%Y%m%d%H%M.%S 2>/dev/null || echo 202601010000.00)
if [ -n "${SIGN_PKCS12:-}" ]; then
  signed_at=$(git log -1 --format=%ct 2>/dev/null || echo 1767225600)
  password=(-pass "")
  [ -z "${SIGN_PASSWORD_FILE:-}" ] || password=(-readpass "$SIGN_PASSWORD_FILE")
  timestamp=()
  [ -z "${SIGN_TIMESTAMP_URL:-}" ] || timestamp=(-ts "$SIGN_TIMESTAMP_URL")
  for program in "${programs[@]}"; do
    if ! osslsigncode sign -pkcs12 "$SIGN_PKCS12" "${password[@]}" -h sha256 -n "Livery registration" \
      -time "$signed_at" "${timestamp[@]}" -in "$stage/$program" -out "$stage/$program.signed" \
      >"$stage/sign.log" 2>&1; then
      echo "release.sh: signing $program with $SIGN_PKCS12 failed (a wrong password, an unreadable key or" \
        "certificate, or the timestamp server); no release was made. osslsigncode said:" >&2
      sed 's/^/  /' "$stage/sign.log" >&2
      rm -f "$stage/$program.signed"
      exit 1
    fi
    mv "$stage/$program.signed" "$stage/$program"
  done
  rm -f "$stage/sign.log"
  echo "signed ${programs[*]} with $SIGN_PKCS12"
fi
# Plain text with Windows line ends, for Notepad.
sed 's/$/\r/' release/README.txt >"$stage/README.txt"
sed 's/$/\r/' LICENSE >"$stage/LICENSE.txt"
(cd "$stage" && sha256sum "${programs[@]}" >SHA256SUMS)
entries=("${programs[@]}" README.txt LICENSE.txt SHA256SUMS)
for entry in "${entries[@]}"; do
  chmod 0644 "$stage/$entry"
  touch -t "$stamp" "$stage/$entry"
done
(cd "$stage" && zip -X -D -q "$OLDPWD/dist/$name.zip" "${entries[@]}")
echo "dist/$name.zip"
sha256sum "dist/$name.zip"
