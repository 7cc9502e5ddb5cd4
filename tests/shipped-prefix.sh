#!/usr/bin/env bash
# Makes the Wine prefix that the shipped 32-bit program runs in, once for the
# whole stage, or stops its server and removes it.
# Usage: tests/shipped-prefix.sh start|stop PREFIX
set -euo pipefail
action=$1
export WINEPREFIX=$2
# The environment the shipped tests run the program in, too (ShippedTest.cpp).
export WINESERVER=/usr/lib/wine/wineserver64 WINEDEBUG=-all LC_ALL=C.UTF-8
# Without a reservation of the whole 32-bit address space, the emulated Wine
# cannot map its shared user data and stops at once.
export QEMU_RESERVED_VA=0xffff0000
unset DISPLAY

case $action in
  start)
    if [ -e "$WINEPREFIX" ]; then
      "$WINESERVER" -k </dev/null >/dev/null 2>&1 || true
      rm -rf "$WINEPREFIX"
    fi
    # The 64-bit server and the 64-bit wineboot run natively; the 32-bit half
    # of the prefix is made through the emulator, which takes a few minutes.
    # The server starts first, detached, so that nothing holds on to output.
    mkdir -p "$WINEPREFIX"
    # A server finds its prefix by the folder's device and inode. One still
    # ending for a folder removed a moment ago, whose inode the new folder
    # took, answers for this prefix and refuses a second server (exit 2):
    # ended first, so that the prefix gets a server of its own.
    if ! "$WINESERVER" -p </dev/null >/dev/null 2>&1; then
      "$WINESERVER" -k </dev/null >/dev/null 2>&1 || true
      "$WINESERVER" -p </dev/null >/dev/null 2>&1
    fi
    /usr/lib/wine/wine64 wineboot --init </dev/null >/dev/null 2>&1
    if [ ! -e "$WINEPREFIX/drive_c/windows/syswow64/kernel32.dll" ]; then
      echo "the prefix has no 32-bit half: is qemu-i386 registered in binfmt_misc?" >&2
      exit 1
    fi
    ;;
  stop)
    "$WINESERVER" -k </dev/null >/dev/null 2>&1 || true
    rm -rf "$WINEPREFIX"
    ;;
esac
