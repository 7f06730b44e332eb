#!/usr/bin/env bash
# Signs an installable image as one kind:
#   scripts/sign_image.sh KEY.pem KIND IMAGE [OUT]   (OUT defaults to IMAGE.signed)
# KIND is what the image is, and the only use it will be installed for:
#   app     an application package (smp86xx.tgz; also the application image
#           put into an upgrade container)
#   kernel  a kernel image (vmlinux.gz)
# OUT is IMAGE, KIND, KIND's length (one byte), "tArvoKnd", then a DER ECDSA
# P-256/SHA-256 signature over all of that, the signature's length (32 bits,
# little-endian) and "tArvoSgn". The board checks it against
# /opt/smp86xx/config/upgrade_pub.pem and refuses an image signed as another
# kind or without one.
# config/upgrade_key.dev.pem is the development key; its public half,
# config/upgrade_pub.dev.pem, is what the run command puts on the board root.
set -euo pipefail
usage='usage: sign_image.sh KEY.pem KIND IMAGE [OUT]   (KIND: app or kernel)'
key=${1:?$usage}
kind=${2:?$usage}
in=${3:?$usage}
out=${4:-$in.signed}
case $kind in
  app | kernel) ;;
  *)
    echo "sign_image.sh: unknown kind '$kind'; $usage" >&2
    exit 2
    ;;
esac
le32() { printf "$(printf '\\x%02x\\x%02x\\x%02x\\x%02x' $(($1 & 255)) $((($1 >> 8) & 255)) $((($1 >> 16) & 255)) $((($1 >> 24) & 255)))"; }
tmp="$out.tmp.$$"
sig=$(mktemp)
trap 'rm -f "$sig" "$tmp"' EXIT
{
  cat "$in"
  printf '%s' "$kind"
  printf "$(printf '\\x%02x' ${#kind})"
  printf 'tArvoKnd'
} > "$tmp"
openssl dgst -sha256 -sign "$key" -out "$sig" "$tmp"
len=$(stat -c %s "$sig")
{
  cat "$sig"
  le32 "$len"
  printf 'tArvoSgn'
} >> "$tmp"
mv "$tmp" "$out"
