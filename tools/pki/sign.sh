#!/bin/sh
# Signs a Windows program with one of the test PKI's code-signing certificates, with or without
# an RFC 3161 time stamp from one of the PKI's time-stamp authorities (osslsigncode's built-in
# one: the test machines have no network). Without a time stamp Windows judges the certificate at the
# time of verification, Wine at the signed file's last-write time.
#
# usage: sign.sh <in.exe> <out.exe> <good|other|rekeyed|expired|untrusted|revoked> <pkidir>
#                [<stamp time> [<tsa|untrusted-tsa>]]
#   <stamp time>: seconds since 1970 (UTC) that the time stamp gives as its time
#   tsa (the default) chains to the trusted root, untrusted-tsa to the one no test installs
set -eu

if [ $# -lt 4 ] || [ $# -gt 6 ]; then
  echo "usage: $0 <in.exe> <out.exe> <good|other|rekeyed|expired|untrusted|revoked> <pkidir> [<stamp time> [<tsa|untrusted-tsa>]]" >&2
  exit 2
fi
in=$1 out=$2 which=$3 pki=$4 stamp=${5:-} tsa=${6:-tsa}
case $which in
  good|other|rekeyed|expired|untrusted|revoked) ;;
  *) echo "$0: unknown signer '$which' (good, other, rekeyed, expired, untrusted or revoked)" >&2; exit 2 ;;
esac
case $tsa in
  tsa|untrusted-tsa) ;;
  *) echo "$0: unknown time-stamp authority '$tsa' (tsa or untrusted-tsa)" >&2; exit 2 ;;
esac
for f in "$pki/$which-chain.pem" "$pki/$which.key" "$pki/$tsa-chain.pem" "$pki/$tsa.key"; do
  [ -s "$f" ] || { echo "$0: missing $f (run make-pki.sh first)" >&2; exit 1; }
done
set --
if [ -n "$stamp" ]; then
  set -- -TSA-certs "$pki/$tsa-chain.pem" -TSA-key "$pki/$tsa.key" -TSA-time "$stamp"
fi

# osslsigncode refuses to overwrite; sign into a temporary file beside the target.
tmp="$out.signing.$$"
rm -f "$tmp"
trap 'rm -f "$tmp"' EXIT
osslsigncode sign -certs "$pki/$which-chain.pem" -key "$pki/$which.key" "$@" \
  -n "Pixelharbour" -h sha256 -in "$in" -out "$tmp" >/dev/null
mv -f "$tmp" "$out"
