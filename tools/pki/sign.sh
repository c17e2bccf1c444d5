#!/bin/sh
# Signs a Windows program with one of the test PKI's code-signing certificates.
# No time stamp: the test machines have no network, and Wine then judges the certificate's
# validity at the signed file's last-write time.
#
# usage: sign.sh <in.exe> <out.exe> <good|other|untrusted> <pkidir>
set -eu

if [ $# -ne 4 ]; then
  echo "usage: $0 <in.exe> <out.exe> <good|other|untrusted> <pkidir>" >&2
  exit 2
fi
in=$1 out=$2 which=$3 pki=$4
case $which in
  good|other|untrusted) ;;
  *) echo "$0: unknown signer '$which' (good, other or untrusted)" >&2; exit 2 ;;
esac
for f in "$pki/$which-chain.pem" "$pki/$which.key"; do
  [ -s "$f" ] || { echo "$0: missing $f (run make-pki.sh first)" >&2; exit 1; }
done

# osslsigncode refuses to overwrite; sign into a temporary file beside the target.
tmp="$out.signing.$$"
rm -f "$tmp"
trap 'rm -f "$tmp"' EXIT
osslsigncode sign -certs "$pki/$which-chain.pem" -key "$pki/$which.key" \
  -n "Pixelharbour" -h sha256 -in "$in" -out "$tmp" >/dev/null
mv -f "$tmp" "$out"
