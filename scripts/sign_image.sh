#!/usr/bin/env bash
# Signs an installable image (application package, kernel image, container
# image): appends a DER ECDSA P-256/SHA-256 signature over the image, the
# signature's length (32 bits, little-endian) and "tArvoSgn". The board
# checks it against /opt/smp86xx/config/upgrade_pub.pem.
#   scripts/sign_image.sh KEY.pem IMAGE [OUT]   (OUT defaults to IMAGE.signed)
# config/upgrade_key.dev.pem is the development key; its public half,
# config/upgrade_pub.dev.pem, is what the run command puts on the board root.
set -euo pipefail
key=${1:?usage: sign_image.sh KEY.pem IMAGE [OUT]}
in=${2:?usage: sign_image.sh KEY.pem IMAGE [OUT]}
out=${3:-$in.signed}
sig=$(mktemp)
trap 'rm -f "$sig"' EXIT
openssl dgst -sha256 -sign "$key" -out "$sig" "$in"
len=$(stat -c %s "$sig")
tmp="$out.tmp.$$"
{
  cat "$in" "$sig"
  printf "$(printf '\\x%02x\\x%02x\\x%02x\\x%02x' $((len & 255)) $(((len >> 8) & 255)) $(((len >> 16) & 255)) $(((len >> 24) & 255)))"
  printf 'tArvoSgn'
} > "$tmp"
mv "$tmp" "$out"
