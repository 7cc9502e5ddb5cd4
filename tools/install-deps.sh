#!/usr/bin/env bash
# Installs what the build and the tests need, only what is missing.
# Usage: tools/install-deps.sh build|test|fuzz|sign|bench
set -euo pipefail
# What each set brings, and how much it takes once unpacked on a new Debian
# machine, as apt reported it there.
packages=(cmake make g++ mingw-w64 zip unzip)
what="CMake, g++ and MinGW-w64 (the Windows compilers): about 1.6 GB"
case "${1:-build}" in
  test)
    packages+=(googletest libgtest-dev libgmock-dev wine64 locales qemu-user-static wine32:i386)
    what="$what; GoogleTest, the 64-bit and the 32-bit Wine (which run the Windows programs in the"
    what="$what tests, the 32-bit one through the emulator qemu): about 2.7 GB more"
    ;;
  fuzz)
    packages+=(clang libclang-rt-14-dev)
    what="$what; clang and its libFuzzer runtime: about 0.7 GB more"
    ;;
  sign)
    packages+=(osslsigncode openssl)
    what="$what; osslsigncode, which signs the programs: a few MB more"
    ;;
  bench)
    packages+=(gnuplot-nox)
    what="$what; gnuplot, which draws the benchmark's figures: about 110 MB more"
    ;;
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
updated=
install() {
  [ -n "$updated" ] || "${as_root[@]}" apt-get update
  updated=yes
  DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y "$@"
}
if [ "${#missing[@]}" -gt 0 ]; then
  echo "Installing what is missing from Debian's packages: ${missing[*]}, and what they need."
  echo "All told, on a new machine: $what."
  echo "apt says below how much it fetches, then shows its progress; this happens once."
fi
if [ "${1:-build}" = test ]; then
  # This machine's kernel cannot start 32-bit programs itself: it hands them
  # to the emulator, which Debian leaves unregistered on amd64. Registered
  # before the i386 packages arrive, whose set-up scripts run 32-bit programs.
  dpkg-query -W -f='${Status}' qemu-user-static 2>/dev/null | grep -q "ok installed" ||
    install qemu-user-static
  binfmt=/proc/sys/fs/binfmt_misc
  [ -e "$binfmt/register" ] || "${as_root[@]}" mount -t binfmt_misc binfmt_misc "$binfmt"
  if [ ! -e "$binfmt/qemu-i386" ]; then
    printf '%s' ':qemu-i386:M::\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00:\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff:/usr/bin/qemu-i386-static:F' |
      "${as_root[@]}" tee "$binfmt/register" >/dev/null
  fi
fi
[ "${#missing[@]}" -eq 0 ] || install "${missing[@]}"
if [ "${1:-build}" = test ]; then
  # The Windows programs are tested with the double-byte code pages 932
  # (Japanese) and 936 (Chinese), and the Western 1252 of a user's locale
  # (American English), which Wine takes from these locales; listed, so
  # that a later locale-gen keeps them.
  for locale in ja_JP zh_CN en_US; do
    if ! locale -a 2>/dev/null | grep -qix "$locale.utf8"; then
      grep -qx "$locale.UTF-8 UTF-8" /etc/locale.gen 2>/dev/null ||
        echo "$locale.UTF-8 UTF-8" | "${as_root[@]}" tee -a /etc/locale.gen >/dev/null
      "${as_root[@]}" localedef -i "$locale" -f UTF-8 "$locale.UTF-8"
    fi
  done
fi
