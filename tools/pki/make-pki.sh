#!/bin/sh
# Makes the test PKI in <outdir>: a trusted root, the HTTPS server certificate for localhost,
# code-signing certificates from the trusted root (the expected publisher; another subject; the
# expected publisher's name on another key; the expected publisher's name on a certificate that
# expired a year ago), a time-stamp authority, and a publisher certificate and a time-stamp
# authority from a root that no test installs. The roots and the time-stamp authority date from three years back, so that a
# time stamp inside the expired certificate's life has a valid chain. Made at test time and
# never committed; a second run with the same signer name keeps what is there.
#
# usage: make-pki.sh <outdir> <signer-CN>
set -eu

if [ $# -ne 2 ] || [ -z "$2" ]; then
  echo "usage: $0 <outdir> <signer-CN>" >&2
  exit 2
fi
out=$1
signer=$2

files="root-ca.crt root-ca.der root-ca.key server.crt server.key
  good.crt good.key good-chain.pem other.crt other.key other-chain.pem
  rekeyed.crt rekeyed.key rekeyed-chain.pem expired.crt expired.key expired-chain.pem
  tsa.crt tsa.key tsa-chain.pem
  untrusted-ca.crt untrusted-ca.key untrusted.crt untrusted.key untrusted-chain.pem
  untrusted-tsa.crt untrusted-tsa.key untrusted-tsa-chain.pem"

complete=yes
for f in $files; do
  [ -s "$out/$f" ] || complete=no
done
if [ $complete = yes ] && [ "$(cat "$out/signer-cn.txt" 2>/dev/null)" = "$signer" ]; then
  exit 0
fi

mkdir -p "$out"
work=$(mktemp -d "$out/.make-pki.XXXXXX")
trap 'rm -rf "$work"' EXIT

key() { openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out "$1" 2>/dev/null; }
serial() { echo "0x$(openssl rand -hex 8)"; }

# A moment relative to now, as openssl's certificate dates want it.
moment() { date -u -d "$1" +%Y%m%d%H%M%SZ; }
ago3=$(moment '3 years ago')

# issue <name> <issuer|self> <extensions file> <start> <end>: signs <name>.csr with openssl ca,
# the one command that takes a start date in the past.
issue() {
  ca_dir=$work/ca-$1
  mkdir -p "$ca_dir"
  : > "$ca_dir/index.txt"
  openssl rand -hex 8 > "$ca_dir/serial"
  cat > "$ca_dir/ca.cnf" <<CNF
[ca]
default_ca = test
[test]
database = $ca_dir/index.txt
new_certs_dir = $ca_dir
serial = $ca_dir/serial
default_md = sha256
policy = any
unique_subject = no
copy_extensions = none
email_in_dn = no
[any]
organizationName = supplied
commonName = supplied
CNF
  if [ "$2" = self ]; then
    signer_args="-selfsign -keyfile $work/$1.key"
  else
    signer_args="-cert $work/$2.crt -keyfile $work/$2.key"
  fi
  # shellcheck disable=SC2086
  openssl ca -batch -notext -config "$ca_dir/ca.cnf" $signer_args -preserveDN \
    -extfile "$3" -startdate "$4" -enddate "$5" \
    -in "$work/$1.csr" -out "$work/$1.crt" 2>/dev/null
}

# root <name> <CN>
root() {
  key "$work/$1.key"
  openssl req -new -key "$work/$1.key" -subj "/O=Pixelharbour Test/CN=$2" -out "$work/$1.csr"
  cat > "$work/$1.ext" <<EXT
basicConstraints = critical, CA:TRUE
keyUsage = critical, keyCertSign, cRLSign
subjectKeyIdentifier = hash
EXT
  issue "$1" self "$work/$1.ext" "$ago3" "$(moment '10 years')"
}

# leaf <name> <issuer> <CN> <extensions...>; LEAF_KEY (a key file) and LEAF_DATES ("start
# end") change the defaults: a new key, valid from now for five years.
leaf() {
  name=$1 issuer=$2 cn=$3
  shift 3
  if [ -n "${LEAF_KEY:-}" ]; then cp "$LEAF_KEY" "$work/$name.key"; else key "$work/$name.key"; fi
  openssl req -new -key "$work/$name.key" -subj "/O=Pixelharbour Test/CN=$cn" -out "$work/$name.csr"
  {
    echo "basicConstraints = critical, CA:FALSE"
    echo "subjectKeyIdentifier = hash"
    echo "authorityKeyIdentifier = keyid"
    for line in "$@"; do echo "$line"; done
  } > "$work/$name.ext"
  if [ -n "${LEAF_DATES:-}" ]; then
    # shellcheck disable=SC2086
    issue "$name" "$issuer" "$work/$name.ext" $LEAF_DATES
  else
    openssl x509 -req -in "$work/$name.csr" -CA "$work/$issuer.crt" -CAkey "$work/$issuer.key" \
      -set_serial "$(serial)" -days 1825 -sha256 -extfile "$work/$name.ext" \
      -out "$work/$name.crt" 2>/dev/null
  fi
  # The signer's certificate followed by its issuer, as osslsigncode embeds them.
  cat "$work/$name.crt" "$work/$issuer.crt" > "$work/$name-chain.pem"
}

signing="keyUsage = critical, digitalSignature
extendedKeyUsage = codeSigning"

root root-ca "Pixelharbour Test Root CA"
openssl x509 -in "$work/root-ca.crt" -outform DER -out "$work/root-ca.der"
root untrusted-ca "Pixelharbour Untrusted Root CA"

leaf server root-ca localhost "keyUsage = critical, digitalSignature, keyEncipherment" \
  "extendedKeyUsage = serverAuth" "subjectAltName = DNS:localhost"
rm -f "$work/server-chain.pem"
leaf good root-ca "$signer" "$signing"
leaf other root-ca "Someone Else Ltd" "$signing"
# The expected publisher's name on another key: only a pinned key tells it apart.
leaf rekeyed root-ca "$signer" "$signing"
LEAF_KEY=$work/good.key LEAF_DATES="$(moment '2 years ago') $(moment '1 year ago')" \
  leaf expired root-ca "$signer" "$signing"
stamping="keyUsage = critical, digitalSignature
extendedKeyUsage = critical, timeStamping"
LEAF_DATES="$ago3 $(moment '10 years')" leaf tsa root-ca "Pixelharbour Test Time Stamps" "$stamping"
LEAF_DATES="$ago3 $(moment '10 years')" leaf untrusted-tsa untrusted-ca \
  "Pixelharbour Test Time Stamps" "$stamping"
# Same subject as the expected publisher: only its chain tells it apart.
leaf untrusted untrusted-ca "$signer" "$signing"

printf '%s\n' "$signer" > "$work/signer-cn.txt"
for f in $files signer-cn.txt; do
  mv -f "$work/$f" "$out/$f"
done
