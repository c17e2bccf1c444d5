#!/bin/sh
# Makes the test PKI in <outdir>: a trusted root, the HTTPS server certificate for localhost,
# code-signing certificates from the trusted root (the expected publisher; another subject; the
# expected publisher's name on another key; the expected publisher's name on a certificate that
# expired a year ago), a time-stamp authority, and a publisher certificate and a time-stamp
# authority from a root that no test installs. The roots and the time-stamp authority date from
# three years back, so that a time stamp inside the expired certificate's life has a valid chain.
#
# Revocation: with a server (host:port, the build tree's PIXELHARBOUR_SERVER) the trusted root's
# code-signing certificates name the CRL distribution point http://<server>/crl/root-ca.crl,
# which the vendor simulator serves on its own port (plain HTTP beside HTTPS, as CRLs are
# published), and the root's CRLs are written beside them: root-ca.crl lists the revoked
# publisher certificate (the expected publisher's name, revoked as a stolen key would be),
# root-ca-empty.crl lists nothing. Both are current for ten years. Without a server the
# certificates name no distribution point and their revocation cannot be checked.
#
# Made at test time and never committed; a second run with the same signer name and server keeps
# what is there.
#
# usage: make-pki.sh <outdir> <signer-CN> [<server host:port>]
set -eu

if [ $# -lt 2 ] || [ $# -gt 3 ] || [ -z "$2" ]; then
  echo "usage: $0 <outdir> <signer-CN> [<server host:port>]" >&2
  exit 2
fi
out=$1
signer=$2
server=${3:-}
case $server in
  *[!A-Za-z0-9.:-]*) echo "$0: the server must be host:port, not '$server'" >&2; exit 2 ;;
esac

files="root-ca.crt root-ca.der root-ca.key server.crt server.key
  good.crt good.key good-chain.pem other.crt other.key other-chain.pem
  rekeyed.crt rekeyed.key rekeyed-chain.pem expired.crt expired.key expired-chain.pem
  tsa.crt tsa.key tsa-chain.pem
  untrusted-ca.crt untrusted-ca.key untrusted.crt untrusted.key untrusted-chain.pem
  untrusted-tsa.crt untrusted-tsa.key untrusted-tsa-chain.pem
  revoked.crt revoked.key revoked-chain.pem root-ca.crl root-ca-empty.crl"

complete=yes
for f in $files; do
  [ -s "$out/$f" ] || complete=no
done
if [ $complete = yes ] && [ "$(cat "$out/signer-cn.txt" 2>/dev/null)" = "$signer" ] &&
   [ "$(cat "$out/crl-server.txt" 2>/dev/null)" = "$server" ]; then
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
if [ -n "$server" ]; then
  signing="$signing
crlDistributionPoints = URI:http://$server/crl/root-ca.crl"
fi

# crl <output> <revoked certificate...>: a CRL of the trusted root, current for ten years.
crl() {
  crl_out=$1
  shift
  crl_dir=$work/crl-$(basename "$crl_out" .crl)
  mkdir -p "$crl_dir"
  : > "$crl_dir/index.txt"
  echo 01 > "$crl_dir/crlnumber"
  cat > "$crl_dir/ca.cnf" <<CNF
[ca]
default_ca = test
[test]
database = $crl_dir/index.txt
crlnumber = $crl_dir/crlnumber
default_md = sha256
default_crl_days = 3650
crl_extensions = crl_ext
[crl_ext]
authorityKeyIdentifier = keyid:always
CNF
  for revoked in "$@"; do
    openssl ca -batch -config "$crl_dir/ca.cnf" -cert "$work/root-ca.crt" \
      -keyfile "$work/root-ca.key" -revoke "$revoked" -crl_reason keyCompromise 2>/dev/null
  done
  openssl ca -batch -config "$crl_dir/ca.cnf" -cert "$work/root-ca.crt" \
    -keyfile "$work/root-ca.key" -gencrl -out "$crl_dir/crl.pem" 2>/dev/null
  openssl crl -in "$crl_dir/crl.pem" -outform DER -out "$crl_out"
}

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
# The expected publisher's name on a certificate of the trusted root that its CRL revokes.
leaf revoked root-ca "$signer" "$signing"
crl "$work/root-ca.crl" "$work/revoked.crt"
crl "$work/root-ca-empty.crl"

printf '%s\n' "$signer" > "$work/signer-cn.txt"
printf '%s\n' "$server" > "$work/crl-server.txt"
for f in $files signer-cn.txt crl-server.txt; do
  mv -f "$work/$f" "$out/$f"
done
