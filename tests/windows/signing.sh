#!/bin/sh
# Signing with a given certificate: with a certificate made here for the test,
# scripts/package --windows --sign signs the launcher in the zip and in the
# setup, the setup itself and the uninstaller it writes, each of which
# osslsigncode verifies against that certificate, with no time-stamp since
# none was named; the signed setup still installs under Wine. The password is
# never in what the command prints nor in an argument of osslsigncode (seen
# through a wrapper that records them), a wrong one stops it with one line and
# no package, and the unsigned package is made again at the end. It runs
# itself in a private network namespace (tests/in_private_network.sh).
# Usage: tests/windows/signing.sh (from the source directory)
set -eu
if [ -z "${VELANDRIX_WINE_NETWORK:-}" ]; then
    VELANDRIX_WINE_NETWORK=1 exec tests/in_private_network.sh "$0" "$@"
fi
wine=/usr/lib/wine/wine64
work=$(mktemp -d)
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
trap 'wineserver -k 2>/dev/null; rm -rf "$work"' EXIT
fail() {
    echo "signing: FAIL: $*" >&2
    exit 1
}
version=$(sed -n 's/^project(Velandrix VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
zip=build/package/Velandrix-$version-windows-x64.zip
setup=build/package/Velandrix-$version-windows-x64-setup.exe
password="test pass $$ \$HOME 'quoted'"

openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Velandrix test signer" \
    -addext extendedKeyUsage=codeSigning -keyout "$work/key.pem" -out "$work/cert.pem" 2>/dev/null ||
    fail "openssl could not make the test certificate"
printf '%s' "$password" >"$work/password"
openssl pkcs12 -export -inkey "$work/key.pem" -in "$work/cert.pem" -out "$work/cert.pfx" \
    -passout "file:$work/password" || fail "openssl could not make the PKCS#12 file"

mkdir "$work/bin"
cat >"$work/bin/osslsigncode" <<WRAPPER
#!/bin/sh
printf '%s\n' "\$@" >>"$work/arguments"
exec "$(command -v osslsigncode)" "\$@"
WRAPPER
chmod +x "$work/bin/osslsigncode"
export PATH="$work/bin:$PATH"

verify() { # <file> <what it is>
    osslsigncode verify -CAfile "$work/cert.pem" -in "$1" >"$work/verify" 2>&1 ||
        fail "the signature of $2 does not verify: $(grep -i -m 1 -e fail -e error "$work/verify")"
    grep -q '^Signature verification: ok$' "$work/verify" || fail "osslsigncode finds no good signature on $2"
    grep -q '^Timestamp is not available' "$work/verify" || fail "$2 carries a time-stamp that was not asked for"
}

if VELANDRIX_SIGN_PASSWORD="not $password" scripts/package --windows --sign "$work/cert.pfx" >"$work/log" 2>&1; then
    fail "packaging with a wrong password succeeded"
fi
[ "$(grep -c '^package: ' "$work/log")" -eq 1 ] || fail "a wrong password is not told in one line: $(cat "$work/log")"
[ ! -e "$zip" ] && [ ! -e "$setup" ] || fail "a package is left after a wrong password"

rm -f "$work/arguments"
VELANDRIX_SIGN_PASSWORD=$password scripts/package --windows --sign "$work/cert.pfx" >"$work/log" 2>&1 ||
    fail "scripts/package --windows --sign failed: $(tail -n 3 "$work/log")"
! grep -F -q "$password" "$work/log" || fail "the password is in what scripts/package printed"
[ "$(grep -c '^sign$' "$work/arguments")" -eq 3 ] || fail "osslsigncode did not sign the launcher, the uninstaller and the setup"
! grep -F -q "$password" "$work/arguments" || fail "the password was an argument of osslsigncode"
verify "$setup" "the setup"
unzip -q -d "$work/zip" "$zip" || fail "could not unpack $zip"
verify "$work/zip/Velandrix/bin/Velandrix.exe" "the launcher in the zip"
7z x -bd -y -o"$work/setup" "$setup" bin/Velandrix.exe >/dev/null || fail "7z could not read $setup"
verify "$work/setup/bin/Velandrix.exe" "the launcher in the setup"

wineboot -i >/dev/null 2>&1 || fail "wineboot could not make a prefix"
"$wine" "$setup" /S || fail "the signed setup ended with status $?"
verify "$WINEPREFIX/drive_c/users/$(id -un)/AppData/Local/Programs/Velandrix/Uninstall.exe" "the uninstaller"

scripts/package --windows >"$work/log" 2>&1 || fail "could not make the unsigned package again: $(tail -n 3 "$work/log")"
if osslsigncode verify -in "$setup" >/dev/null 2>&1; then
    fail "the setup made without --sign is signed"
fi
echo "signing: the launcher, the setup and its uninstaller verify against the test certificate"
