#!/usr/bin/env bash
# Dependencies point down only: the store resolves its undefined symbols only
# in itself, lib/, platform/ and system libraries; devices, lan, server and
# multi_media resolve none in the manager (core) or in a sibling.
# Usage: check_layers.sh DIR_OF_STATIC_LIBS
set -euo pipefail
dir=${1:?usage: check_layers.sh DIR}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

layers=(cnt_store cnt_devices cnt_lan cnt_server multi_media cnt_core)
for l in "${layers[@]}"; do
  a="$dir/lib$l.a"
  [ -f "$a" ] || { echo "missing $a"; exit 1; }
  # Strong definitions only: inline functions and templates are weak copies in
  # every library that uses them.
  nm --defined-only "$a" | awk 'NF == 3 && $2 ~ /^[TDBR]$/ { print $3 }' | sort -u >"$tmp/def_$l"
  nm --undefined-only "$a" | awk '{ print $NF }' | sort -u >"$tmp/und_$l"
done

fail=0
# check FROM TO...: no undefined symbol of FROM is defined in any TO.
check() {
  local from=$1
  shift
  for to in "$@"; do
    local hits
    hits=$(comm -12 "$tmp/und_$from" "$tmp/def_$to" || true)
    if [ -n "$hits" ]; then
      echo "lib$from calls up or sideways into lib$to:"
      echo "$hits" | c++filt | sed 's/^/  /'
      fail=1
    fi
  done
}

check cnt_store cnt_devices cnt_lan cnt_server multi_media cnt_core
check cnt_devices cnt_lan cnt_server multi_media cnt_core
check cnt_lan cnt_devices cnt_server multi_media cnt_core
check cnt_server cnt_devices cnt_lan multi_media cnt_core
check multi_media cnt_devices cnt_lan cnt_server cnt_core

[ $fail -eq 0 ] && echo "layers: every dependency points down"
exit $fail
