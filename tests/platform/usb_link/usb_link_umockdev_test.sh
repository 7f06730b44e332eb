#!/bin/sh
# The probe under umockdev-run: every step holds and no claim error is printed.
probe=$1
device=$2
# umockdev preloads its library ahead of a sanitizer's runtime.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"
out=$(umockdev-run --device "$device" -- "$probe" 2>&1)
rc=$?
echo "$out"
[ $rc -eq 0 ] || { echo "FAIL: probe exited $rc"; exit 1; }
echo "$out" | grep -q "usb device opened." || { echo "FAIL: not opened"; exit 1; }
if echo "$out" | grep -q "cannot claim interface"; then echo "FAIL: interface 0 not claimed"; exit 1; fi
echo "usb_link_umockdev_test passed"
