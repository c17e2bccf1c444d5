#!/bin/sh
# Signs a Windows program with one of the test PKI's code-signing certificates, with or without
# an RFC 3161 time stamp from the PKI's time-stamp authority (osslsigncode's built-in one: the
# test machines have no network). Without a time stamp Windows judges the certificate at the
# time of verification, Wine at the signed file's last-write time.
#
# usage: sign.sh <in.exe> <out.exe> <good|other|rekeyed|expired|untrusted> <pkidir> [<stamp time>]
#   <stamp time>: seconds since 1970 (UTC) that the time stamp gives as its time
set -eu

if [ $# -ne 4 ] && [ $# -ne 5 ]; then
  echo "usage: $0 <in.exe> <out.exe> <good|other|rekeyed|expired|untrusted> <pkidir> [<stamp time>]" >&2
  exit 2
fi
in=$1 out=$2 which=$3 pki=$4 stamp=${5:-}
case $which in
  good|other|rekeyed|expired|untrusted) ;;
  *) echo "$0: unknown signer '$which' (good, other, rekeyed, expired or untrusted)" >&2; exit 2 ;;
esac
for f in "$pki/$which-chain.pem" "$pki/$which.key"; do
  [ -s "$f" ] || { echo "$0: missing $f (run make-pki.sh first)" >&2; exit 1; }
done
set --
if [ -n "$stamp" ]; then
  set -- -TSA-certs "$pki/tsa-chain.pem" -TSA-key "$pki/tsa.key" -TSA-time "$stamp"
fi

# osslsigncode refuses to overwrite; sign into a temporary file beside the target.
tmp="$out.signing.$$"
rm -f "$tmp"
trap 'rm -f "$tmp"' EXIT
osslsigncode sign -certs "$pki/$which-chain.pem" -key "$pki/$which.key" "$@" \
  -n "Pixelharbour" -h sha256 -in "$in" -out "$tmp" >/dev/null
mv -f "$tmp" "$out"
