#!/usr/bin/env bash
# Makes a throw-away test CA and a server certificate signed by it into the given folder:
#   ca.pem ca.key       the CA (the tests add ca.pem to the Wine prefix's ROOT store)
#   server.pem server.key  for the SIP server; names IP 127.0.0.1 and localhost
#   make-ca.sh <dir> [extra SAN entries, e.g. IP:127.0.0.3]
set -euo pipefail
dir=${1:?usage: make-ca.sh <dir> [san...]}
shift
san="IP:127.0.0.1,DNS:localhost"
for s in "$@"; do san="$san,$s"; done
mkdir -p "$dir"
cd "$dir"
umask 077

openssl req -x509 -new -newkey rsa:2048 -nodes -sha256 -days 2 \
  -keyout ca.key -out ca.pem -subj "/O=Nuv Phone tests/CN=Nuv Phone test CA" \
  -addext "basicConstraints=critical,CA:TRUE" \
  -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null

openssl req -new -newkey rsa:2048 -nodes -sha256 -keyout server.key -out server.csr \
  -subj "/O=Nuv Phone tests/CN=127.0.0.1" 2>/dev/null

cat > server.ext <<EXT
basicConstraints=critical,CA:FALSE
keyUsage=critical,digitalSignature,keyEncipherment
extendedKeyUsage=serverAuth,clientAuth
subjectAltName=$san
EXT
openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -sha256 \
  -days 2 -extfile server.ext -out server.pem 2>/dev/null
rm -f server.csr server.ext ca.srl
chmod 644 ca.pem server.pem
