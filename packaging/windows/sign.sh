#!/bin/sh
# Signs a Windows executable in place with Authenticode (osslsigncode), with
# the certificate and key of a PKCS#12 file whose password comes from
# VELANDRIX_SIGN_PASSWORD; osslsigncode reads it from a pipe, so that it is
# never an argument, which any user could read. A time-stamp server (RFC 3161)
# is asked only when one is named.
# Usage: sign.sh <cert.pfx> <time-stamp URL or ""> <file.exe>
set -eu
fail() {
    echo "package: $*" >&2
    exit 1
}
[ $# -eq 3 ] || fail "usage: $0 <cert.pfx> <time-stamp URL or \"\"> <file.exe>"
[ -n "${VELANDRIX_SIGN_PASSWORD+set}" ] || fail "VELANDRIX_SIGN_PASSWORD is not set: it holds the password of $1"
command -v osslsigncode >/dev/null || fail "osslsigncode is not installed"
cert=$1 timestamp=$2 file=$3
rm -f "$file.signed"
error=$(printf '%s' "$VELANDRIX_SIGN_PASSWORD" |
    osslsigncode sign -pkcs12 "$cert" -readpass - -h sha256 -n Velandrix ${timestamp:+-ts "$timestamp"} \
        -in "$file" -out "$file.signed" 2>&1 >/dev/null) || {
    rm -f "$file.signed"
    fail "osslsigncode could not sign $file: $(printf '%s\n' "$error" | sed -n '/./{p;q;}')"
}
mv "$file.signed" "$file"
