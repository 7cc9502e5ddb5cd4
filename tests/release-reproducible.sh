#!/usr/bin/env bash
# Makes the release twice, each from its own copy of the source (the files
# git tracks, as they stand) in a folder of another name, and checks that
# the two zips are the same bytes and that their programs are, byte for
# byte, the ones the suite built, inspected and ran.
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
