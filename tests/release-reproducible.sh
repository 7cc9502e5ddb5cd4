#!/usr/bin/env bash
# Makes the release twice, each from its own copy of the source (the files
# git tracks, as they stand) in a folder of another name, and checks that
# the two zips are the same bytes and that their programs are, byte for
# byte, the ones the suite built, inspected and ran. Then the same signed,
# with a throwaway certificate made here: the two signed zips are the same
# bytes, every program's signature verifies, and without it each program is
# the unsigned one; and a wrong password stops the release, leaving no zip.
# Usage: tests/release-reproducible.sh SOURCE TESTED_PROGRAMS_FOLDER
set -euo pipefail
source=$1
tested=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
zips=()
for copy in first "the second copy"; do
  mkdir -p "$work/$copy"
  (cd "$source" && git ls-files -z | tar --null -cf - -T -) | tar -xf - -C "$work/$copy"
  # Where the copy is no repository of its own, it takes the source's commit time.
  cp -r "$source/.git" "$work/$copy/.git"
  bash "$work/$copy/tools/release.sh" >"$work/$copy.log" 2>&1 || { cat "$work/$copy.log"; exit 1; }
  zips+=("$(ls "$work/$copy"/dist/livery-registration-*.zip)")
done
cmp "${zips[0]}" "${zips[1]}"
for program in setup.exe uninstall.exe check.exe; do
  unzip -p "${zips[0]}" "$program" | cmp - "$tested/$program"
done
listing=$(unzip -Z1 "${zips[0]}" | tr '\n' ' ')
[ "$listing" = "setup.exe uninstall.exe check.exe README.txt LICENSE.txt SHA256SUMS " ] || {
  echo "unexpected entries: $listing"
  exit 1
}
echo "the same zip twice: $(sha256sum "${zips[0]}" | cut -d' ' -f1)"

bash "$source/tools/install-deps.sh" sign >/dev/null
certificate=$work/certificate
mkdir -p "$certificate"
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$certificate/key.pem" -out "$certificate/cert.pem" -days 2 \
  -subj "/CN=A livery author" -addext extendedKeyUsage=codeSigning 2>/dev/null
echo "a password" >"$certificate/password"
openssl pkcs12 -export -in "$certificate/cert.pem" -inkey "$certificate/key.pem" \
  -out "$certificate/author.p12" -passout "file:$certificate/password"
signed=()
for copy in first "the second copy"; do
  SIGN_PKCS12=$certificate/author.p12 SIGN_PASSWORD_FILE=$certificate/password \
    bash "$work/$copy/tools/release.sh" >"$work/$copy.signed.log" 2>&1 || { cat "$work/$copy.signed.log"; exit 1; }
  zip=$(ls "$work/$copy"/dist/livery-registration-*.zip)
  mv "$zip" "$work/$copy.signed.zip"
  signed+=("$work/$copy.signed.zip")
done
cmp "${signed[0]}" "${signed[1]}"
for program in setup.exe uninstall.exe check.exe; do
  unzip -p "${signed[0]}" "$program" >"$work/$program"
  osslsigncode verify -CAfile "$certificate/cert.pem" -in "$work/$program" >"$work/verify.log" 2>&1 ||
    { cat "$work/verify.log"; exit 1; }
  osslsigncode remove-signature -in "$work/$program" -out "$work/unsigned-$program" >/dev/null
  cmp "$work/unsigned-$program" "$tested/$program"
done
(cd "$work" && unzip -p "${signed[0]}" SHA256SUMS | sha256sum -c --quiet)
echo "the same signed zip twice, every signature verified: $(sha256sum "${signed[0]}" | cut -d' ' -f1)"

echo "not the password" >"$certificate/wrong"
if SIGN_PKCS12=$certificate/author.p12 SIGN_PASSWORD_FILE=$certificate/wrong \
  bash "$work/first/tools/release.sh" >"$work/wrong.log" 2>&1; then
  echo "a wrong password made a release"
  exit 1
fi
grep -q "release.sh: signing setup.exe with .* failed" "$work/wrong.log" || { cat "$work/wrong.log"; exit 1; }
if ls "$work/first"/dist/*.zip >/dev/null 2>&1; then
  echo "a wrong password left a zip behind"
  exit 1
fi
echo "a wrong password: stopped, and no zip"
