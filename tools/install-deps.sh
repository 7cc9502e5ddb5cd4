#!/usr/bin/env bash
# Installs what the build and the tests need, only what is missing.
# Usage: tools/install-deps.sh build|test|fuzz
set -euo pipefail
packages=(cmake make g++ mingw-w64 zip)
case "${1:-build}" in
  test) packages+=(googletest libgtest-dev libgmock-dev wine64 locales qemu-user-static wine32:i386) ;;
  fuzz) packages+=(clang libclang-rt-14-dev) ;;
esac
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
# The shipped program is 32-bit: its Wine comes from Debian's i386 archive.
if [ "${1:-build}" = test ] && ! dpkg --print-foreign-architectures | grep -qx i386; then
  "${as_root[@]}" dpkg --add-architecture i386
fi
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "ok installed" || missing+=("$package")
done
if [ "${#missing[@]}" -gt 0 ]; then
  echo "Installing from Debian's packages: ${missing[*]}, and what they need."
  echo "MinGW-w64 (the Windows compilers) and Wine (which runs the Windows programs in the tests,"
  echo "the 32-bit one through the emulator qemu) are the large ones: about 2.5 GB once unpacked."
  echo "apt says below how much it fetches, then shows its progress; on a new machine this takes"
  echo "a few minutes, once."
  "${as_root[@]}" apt-get update
  DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y "${missing[@]}"
fi
if [ "${1:-build}" = test ]; then
  # This machine's kernel cannot start 32-bit programs itself: it hands them
  # to the emulator, which Debian leaves unregistered on amd64.
  binfmt=/proc/sys/fs/binfmt_misc
  [ -e "$binfmt/register" ] || "${as_root[@]}" mount -t binfmt_misc binfmt_misc "$binfmt"
  if [ ! -e "$binfmt/qemu-i386" ]; then
    printf '%s' ':qemu-i386:M::\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00:\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff:/usr/bin/qemu-i386-static:F' |
      "${as_root[@]}" tee "$binfmt/register" >/dev/null
  fi
  # The Windows programs are tested with a Japanese code page, which Wine
  # takes from this locale; listed, so that a later locale-gen keeps it.
  if ! locale -a 2>/dev/null | grep -qix 'ja_JP.utf8'; then
    grep -qx 'ja_JP.UTF-8 UTF-8' /etc/locale.gen 2>/dev/null ||
      echo 'ja_JP.UTF-8 UTF-8' | "${as_root[@]}" tee -a /etc/locale.gen >/dev/null
    "${as_root[@]}" localedef -i ja_JP -f UTF-8 ja_JP.UTF-8
  fi
fi
