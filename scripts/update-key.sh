#!/usr/bin/env bash
# The update-signing key pair and package signatures, with OpenSSL.
#
#   scripts/update-key.sh new SECRET_KEY_PATH   makes a key pair; the secret key goes to the path
#                                               given (keep it out of the repository), the public
#                                               key file's Base64 text (the build constant) goes
#                                               to standard output
#   scripts/update-key.sh public SECRET_KEY_PATH  prints that Base64 text again
#   scripts/update-key.sh sign SECRET_KEY_PATH PACKAGE
#                                               prints the Base64 text of the package's signature
#                                               file, the manifest's `signature`
#
# Forms: the public key file is two lines, "untrusted comment: zentrova update key: <KEY ID>" and
# Base64 of "Ed" + key id (8 bytes) + Ed25519 public key (32 bytes). The signature file is two
# lines, a comment and Base64 of "ED" + key id + the Ed25519 signature of the package's
# BLAKE2b-512 digest. The key id is the first 8 bytes of the public key's SHA-256.
set -euo pipefail

usage() { sed -n '2,16p' "$0" >&2; exit 2; }
[ $# -ge 2 ] || usage
command=$1
secret=$2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

public_raw() { openssl pkey -in "$secret" -pubout -outform DER | tail -c 32; }
key_id() { public_raw | openssl dgst -sha256 -binary | head -c 8; }

public_file() {
  local id_hex
  id_hex=$(key_id | od -An -tx1 | tr -d ' \n' | tr a-f A-F)
  { printf 'Ed'; key_id; public_raw; } > "$work/line"
  printf 'untrusted comment: zentrova update key: %s\n%s\n' "$id_hex" "$(base64 -w0 < "$work/line")" | base64 -w0
  echo
}

case "$command" in
  new)
    [ ! -e "$secret" ] || { echo "refusing to overwrite $secret" >&2; exit 1; }
    (umask 077 && openssl genpkey -algorithm ed25519 -out "$secret")
    public_file
    ;;
  public)
    public_file
    ;;
  sign)
    [ $# -eq 3 ] || usage
    openssl dgst -blake2b512 -binary "$3" > "$work/digest"
    openssl pkeyutl -sign -inkey "$secret" -rawin -in "$work/digest" -out "$work/sig"
    { printf 'ED'; key_id; cat "$work/sig"; } > "$work/line"
    printf 'untrusted comment: signature from zentrova update key\n%s\n' "$(base64 -w0 < "$work/line")" | base64 -w0
    echo
    ;;
  *) usage ;;
esac
