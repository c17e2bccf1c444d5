#!/bin/sh
# Makes the test PKI in <outdir>: a trusted root, the HTTPS server certificate for localhost,
# code-signing certificates (the expected publisher and another subject, both from the trusted
# root) and a publisher certificate from a root that no test installs. Made at test time and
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
  untrusted-ca.crt untrusted-ca.key untrusted.crt untrusted.key untrusted-chain.pem"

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

# root <name> <CN>
root() {
  key "$work/$1.key"
  cat > "$work/$1.ext" <<EXT
[req]
distinguished_name = dn
prompt = no
[dn]
O = Pixelharbour Test
CN = $2
[v3]
basicConstraints = critical, CA:TRUE
keyUsage = critical, keyCertSign, cRLSign
subjectKeyIdentifier = hash
EXT
  openssl req -new -x509 -config "$work/$1.ext" -extensions v3 -key "$work/$1.key" \
    -days 3650 -set_serial "$(serial)" -sha256 -out "$work/$1.crt"
}

# leaf <name> <issuer> <CN> <extensions...>
leaf() {
  name=$1 issuer=$2 cn=$3
  shift 3
  key "$work/$name.key"
  openssl req -new -key "$work/$name.key" -subj "/O=Pixelharbour Test/CN=$cn" -out "$work/$name.csr"
  {
    echo "basicConstraints = critical, CA:FALSE"
    echo "subjectKeyIdentifier = hash"
    echo "authorityKeyIdentifier = keyid"
    for line in "$@"; do echo "$line"; done
  } > "$work/$name.ext"
  openssl x509 -req -in "$work/$name.csr" -CA "$work/$issuer.crt" -CAkey "$work/$issuer.key" \
    -set_serial "$(serial)" -days 1825 -sha256 -extfile "$work/$name.ext" \
    -out "$work/$name.crt" 2>/dev/null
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
# Same subject as the expected publisher: only its chain tells it apart.
leaf untrusted untrusted-ca "$signer" "$signing"

printf '%s\n' "$signer" > "$work/signer-cn.txt"
for f in $files signer-cn.txt; do
  mv -f "$work/$f" "$out/$f"
done
