#!/bin/sh
# Runs the Windows build under Wine, in a private network namespace with a Wine
# prefix made afresh for the run: the unit tests built for Windows, then
# black-box tests of the real Velandrix.exe, placed as the zip lays it out in a
# folder whose name holds a space and letters beyond ASCII. Wine cannot show
# what Windows alone does (the SO_REUSEADDR take-over, the 2 s refused connect
# and ::1 first, sleep): docs/windows.md lists it; the checks below say
# where Wine stands in.
# Usage: tests/windows/wine_tests.sh <Windows build directory>
set -eu
build=$(cd "${1:?usage: $0 <Windows build directory>}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
if [ -z "${VELANDRIX_WINE_NETWORK:-}" ]; then
    VELANDRIX_WINE_NETWORK=1 exec "$here/../in_private_network.sh" "$0" "$@"
fi
source_dir=$(cd "$here/../.." && pwd)
version=$(sed -n 's/^project(Velandrix VERSION \([0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")
# The 64-bit loader itself: the wine script asks for a 32-bit Wine on standard error.
wine=/usr/lib/wine/wine64
work=$(mktemp -d)
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
trap 'wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT
failures=0

pass() { echo "wine_tests: PASS: $*"; }
fail() {
    echo "wine_tests: FAIL: $*" >&2
    failures=$((failures + 1))
}
# A reply's status code and one header's value, from a header file curl wrote.
status_of() { sed -n '1s/^HTTP\/1.1 \([0-9]*\).*/\1/p' "$1"; }
header_of() { tr -d '\r' <"$1" | sed -n "s/^$2: //Ip" | head -n 1; }

wineboot -i >/dev/null 2>&1 || {
    echo "wine_tests: FAIL: wineboot could not make the Wine prefix" >&2
    exit 1
}

if "$wine" "$build/tests/unit_tests.exe" --gtest_brief=1 >"$work/unit.log" 2>&1; then
    pass "the unit tests built for Windows ($(grep -o '[0-9]* tests\? from' "$work/unit.log" | head -n 1 | cut -d' ' -f1) tests)"
else
    cat "$work/unit.log" >&2
    fail "the unit tests built for Windows"
fi

# The folder as the zip lays it out, under a user folder that needs UTF-16 to name.
user_dir="$WINEPREFIX/drive_c/Users/Jürgen 田中"
mkdir -p "$user_dir"
cp -R "$build/Velandrix" "$user_dir/"
exe='C:\Users\Jürgen 田中\Velandrix\bin\Velandrix.exe'
app="$user_dir/Velandrix/Resources/app"
# The file that bytes which are not UTF-8 would name if they became U+FFFD.
printf '<p>replacement</p>' >"$app/$(printf '\357\277\275').html"
# A name that needs a short one: its extension has four letters.
printf '{"short": false}' >"$app/data.json"

# The first launcher, traced so that its socket options can be read back.
VELANDRIX_TEST_NO_BROWSER=1 WINEDEBUG=+winsock "$wine" "$exe" >"$work/first.out" 2>"$work/first.trace" &
first=$!
for attempt in $(seq 600); do
    [ -s "$work/first.out" ] && break
    sleep 0.1
done
url=$(head -n 1 "$work/first.out")
if [ "$url" = "http://localhost:8765/start.html" ]; then
    pass "test mode prints the start URL on the standard output its parent passed"
else
    fail "test mode printed '$url', not http://localhost:8765/start.html"
fi

curl -s --max-time 30 -D "$work/page.head" -o "$work/page.body" http://127.0.0.1:8765/start.html || true
size=$(wc -c <"$app/start.html")
if [ "$(status_of "$work/page.head")" = 200 ] && cmp -s "$work/page.body" "$app/start.html" &&
    [ "$(header_of "$work/page.head" Content-Type)" = "text/html; charset=utf-8" ] &&
    [ "$(header_of "$work/page.head" Content-Length)" = "$size" ] &&
    [ "$(header_of "$work/page.head" Cache-Control)" = "no-store" ] &&
    [ "$(header_of "$work/page.head" Accept-Ranges)" = "bytes" ] &&
    [ "$(header_of "$work/page.head" Last-Modified)" = "$(LC_ALL=C date -u -r "$app/start.html" '+%a, %d %b %Y %H:%M:%S GMT')" ]; then
    pass "the start page, read through its handle, with its type, length, date and no-store"
else
    fail "the start page or its headers: $(tr -d '\r' <"$work/page.head" | tr '\n' '|')"
fi

curl -s --max-time 30 -D "$work/range.head" -o "$work/range.body" -H "Range: bytes=5-14" \
    http://localhost:8765/start.html || true
if [ "$(status_of "$work/range.head")" = 206 ] &&
    [ "$(header_of "$work/range.head" Content-Range)" = "bytes 5-14/$size" ] &&
    [ "$(cat "$work/range.body")" = "$(dd if="$app/start.html" bs=1 skip=5 count=10 2>/dev/null)" ]; then
    pass "a range of the start page, at localhost"
else
    fail "the range: $(tr -d '\r' <"$work/range.head" | tr '\n' '|')"
fi

modified=$(header_of "$work/page.head" Last-Modified)
curl -s --max-time 30 -D "$work/cond.head" -o "$work/cond.body" -H "If-Modified-Since: $modified" \
    http://127.0.0.1:8765/start.html || true
if [ "$(status_of "$work/cond.head")" = 304 ] && [ ! -s "$work/cond.body" ]; then
    pass "a conditional request on the file's own date is answered 304"
else
    fail "the conditional request: $(tr -d '\r' <"$work/cond.head" | tr '\n' '|')"
fi

# Device names open devices, not files below the root: they are refused before
# anything is opened, as a path outside the root is (desktop_under_wine.sh
# sends the other names Windows reads as another file or a stream).
devices=""
for name in nul nul.txt aux.html sub/com1; do
    devices="$devices$(curl -s --max-time 30 -o /dev/null -w '%{http_code}' "http://127.0.0.1:8765/$name" || true) "
done
if [ "$devices" = "403 403 403 403 " ]; then
    pass "a device's name below the root is answered 403"
else
    fail "device names were answered $devices(nul nul.txt aux.html sub/com1)"
fi

# Bytes that are not UTF-8 name no file, as on Linux: turned into U+FFFD they
# would all name one.
unnamed=""
for name in %ff.html %fe.html %c0.html %c0%ae.html %ed%a0%80.html; do
    unnamed="$unnamed$(curl -s --max-time 30 -o /dev/null -w '%{http_code}' "http://127.0.0.1:8765/$name" || true) "
done
replacement=$(curl -s --max-time 30 http://127.0.0.1:8765/%ef%bf%bd.html || true)
if [ "$unnamed" = "404 404 404 404 404 " ] && [ "$replacement" = "<p>replacement</p>" ]; then
    pass "a request path that is not UTF-8 names no file, and U+FFFD itself names its own"
else
    fail "paths that are not UTF-8 were answered $unnamed(%ff %fe %c0 %c0%ae %ed%a0%80), U+FFFD with '$replacement'"
fi

# The short name of data.json ends in .JSO, which is no JSON: the file is served
# by its own name alone, as the media type of that name says.
short=$("$wine" "$build/tests/short_name.exe" 'C:\Users\Jürgen 田中\Velandrix\Resources\app\data.json' | tr -d '\r')
curl -s --max-time 30 -D "$work/json.head" -o /dev/null http://127.0.0.1:8765/data.json || true
by_short=$(curl -s --max-time 30 -o /dev/null -w '%{http_code}' "http://127.0.0.1:8765/$short" || true)
by_case=$(curl -s --max-time 30 -o /dev/null -w '%{http_code} %{content_type}' http://127.0.0.1:8765/DATA.JSON || true)
if [ -n "$short" ] && [ "$short" != data.json ] &&
    [ "$(header_of "$work/json.head" Content-Type)" = application/json ] &&
    [ "$by_short" = 404 ] && [ "$by_case" = "200 application/json" ]; then
    pass "a file's short name ($short) names no file; its own name, in any case, is served as JSON"
else
    fail "data.json as $(header_of "$work/json.head" Content-Type), its short name '$short' answered $by_short, DATA.JSON $by_case"
fi

served_version=$(curl -s --max-time 30 http://127.0.0.1:8765/__velandrix_version || true)
ping_status=$(curl -s --max-time 30 -o /dev/null -w '%{http_code}' http://127.0.0.1:8765/__velandrix_ping || true)
if [ "$served_version" = "$version" ] && [ "$ping_status" = 204 ]; then
    pass "the version endpoint answers $version and the ping 204"
else
    fail "the control endpoints: version '$served_version', ping $ping_status"
fi

# Wine refuses a second bind whether or not the launcher asked for the port
# alone; only Windows shows the take-over that SO_REUSEADDR would allow. The
# trace shows the option the launcher set on the socket bound to its port.
probe=$("$wine" "$build/tests/bind_probe.exe" 8765 | tr -d '\r' | tr '\n' ' ')
if [ "$probe" = "loopback refused loopback-reuse refused wildcard-reuse refused " ]; then
    pass "a second Windows program cannot bind the launcher's port, with or without SO_REUSEADDR"
else
    fail "a second program's binds: $probe"
fi
listener=$(sed -n 's/.*trace:winsock:bind socket \(0x[0-9a-f]*\), addr { family AF_INET, address 127.0.0.1, port 8765 }.*/\1/p' \
    "$work/first.trace" | head -n 1)
options=$(awk -v socket="$listener," '
    $0 ~ "WSASocketW created " substr(socket, 1, length(socket) - 1) "$" { options = "" }
    $0 ~ "setsockopt socket " socket { sub(/.* name /, ""); sub(/,.*/, ""); options = options $0 " " }
    $0 ~ "bind socket " socket ".*port 8765 " { print options; exit }' "$work/first.trace")
if [ "$options" = "SO_EXCLUSIVEADDRUSE " ]; then
    pass "the listening socket carries SO_EXCLUSIVEADDRUSE and no SO_REUSEADDR"
else
    fail "the options on the listening socket ($listener): '$options'"
fi

if VELANDRIX_TEST_NO_BROWSER=1 WINEDEBUG=+winsock timeout 60 "$wine" "$exe" >"$work/second.out" 2>"$work/second.trace" &&
    [ ! -s "$work/second.out" ] && [ "$(curl -s --max-time 30 -o /dev/null -w '%{http_code}' http://127.0.0.1:8765/start.html)" = 200 ]; then
    pass "a second start finds the running launcher, hands over and ends 0"
else
    fail "the second start: $(cat "$work/second.out"; grep -v trace: "$work/second.trace" | head -n 5)"
fi
# Each probe socket is told to send its SYN once; Wine answers that it does not
# know the setting, and the probe goes on without it, as the hand-over shows.
# The probe connects with ConnectEx on a completion port.
probes=$(awk '
    /WSASocketW created / { told[$NF] = 0 }
    /WSAIoctl socket .*_WSAIOW\(IOC_VENDOR, 17\)/ { s = $3; sub(/,$/, "", s); told[s] = 1 }
    /trace:winsock:(WS2_ConnectEx|connect) socket .*port 87[6-8][0-9] / {
        s = $3; sub(/,$/, "", s); probes++; if (!told[s]) untold++ }
    END { print probes + 0, untold + 0 }' "$work/second.trace")
if [ "${probes% *}" -gt 0 ] && [ "${probes#* }" = 0 ]; then
    pass "every discovery probe (${probes% *}) asks for no SYN retransmissions before it connects"
else
    fail "discovery probes, and those not asking for no SYN retransmissions: $probes"
fi

# On completion ports Asio makes no sockets of its own; waiting with select(),
# it made a loopback pair for each event loop, with SO_REUSEADDR. No socket of
# either launcher, the serving one or the one that handed over, carries it.
options_set=$(cat "$work/first.trace" "$work/second.trace" | grep -c 'trace:winsock:setsockopt socket ' || true)
reused=$(cat "$work/first.trace" "$work/second.trace" | grep 'trace:winsock:setsockopt socket .* name SO_REUSEADDR,' |
    sed 's/.*setsockopt socket \(0x[0-9a-f]*\),.*/\1/' | tr '\n' ' ')
if [ "$options_set" -gt 0 ] && [ -z "$reused" ]; then
    pass "no socket of the launcher's own carries SO_REUSEADDR ($options_set options set in all)"
else
    fail "sockets with SO_REUSEADDR: '$reused' ($options_set options set in all)"
fi

# The executable alone, with no Resources/app beside its folder.
mkdir -p "$user_dir/Leer Ordner/bin"
cp "$user_dir/Velandrix/bin/Velandrix.exe" "$user_dir/Leer Ordner/bin/"
status=0
VELANDRIX_TEST_NO_BROWSER=1 "$wine" 'C:\Users\Jürgen 田中\Leer Ordner\bin\Velandrix.exe' \
    >"$work/missing.out" 2>"$work/missing.err" || status=$?
expected="Velandrix could not start:
Velandrix application files were not found in C:/Users/Jürgen 田中/Leer Ordner/Resources/app"
if [ "$status" = 1 ] && [ "$(tr -d '\r' <"$work/missing.err")" = "$expected" ]; then
    pass "a missing app folder ends 1 with the two lines, its path in UTF-8 with /"
else
    fail "the missing app folder ended $status with: $(cat "$work/missing.err")"
fi

# A first argument naming another app folder, read from the wide command line.
kill "$first" 2>/dev/null || true
wait "$first" 2>/dev/null || true
mkdir -p "$user_dir/Andere App"
echo "<p>andere</p>" >"$user_dir/Andere App/start.html"
VELANDRIX_TEST_NO_BROWSER=1 "$wine" "$exe" 'C:\Users\Jürgen 田中\Andere App' >"$work/argument.out" 2>&1 &
for attempt in $(seq 600); do
    [ -s "$work/argument.out" ] && break
    sleep 0.1
done
if [ "$(curl -s --max-time 30 http://127.0.0.1:8765/start.html)" = "<p>andere</p>" ]; then
    pass "a first argument naming an app folder with a space and letters beyond ASCII serves that folder"
else
    fail "the first argument's folder was not served: $(cat "$work/argument.out")"
fi

# Large replies go out straight from the file's handle: whole, one range, and
# several as multipart, each part's bytes from its own offset.
other="$user_dir/Andere App"
head -c $((16 * 1024 * 1024)) /dev/urandom >"$other/large.bin"
tail -c +70001 "$other/large.bin" | head -c 8930001 >"$work/part.expected"
curl -s --max-time 60 -o "$work/large.body" http://127.0.0.1:8765/large.bin || true
curl -s --max-time 60 -D "$work/part.head" -o "$work/part.body" -H "Range: bytes=70000-9000000" \
    http://127.0.0.1:8765/large.bin || true
curl -s --max-time 60 -D "$work/parts.head" -o "$work/parts.body" \
    -H "Range: bytes=100-300000,5000000-5999999" http://127.0.0.1:8765/large.bin || true
if cmp -s "$work/large.body" "$other/large.bin" && [ "$(status_of "$work/part.head")" = 206 ] &&
    cmp -s "$work/part.body" "$work/part.expected" &&
    python3 - "$work/parts.head" "$work/parts.body" "$other/large.bin" <<'CHECK'
import sys
head, body, whole = (open(name, "rb").read() for name in sys.argv[1:])
boundary = head.split(b"boundary=", 1)[1].split(b"\r\n", 1)[0]
parts = body.split(b"--" + boundary)[1:-1]
ranges = [(100, 300000), (5000000, 5999999)]
sys.exit(len(parts) != 2 or any(
    part.split(b"\r\n\r\n", 1)[1].removesuffix(b"\r\n") != whole[start:end + 1]
    for part, (start, end) in zip(parts, ranges)))
CHECK
then
    pass "a 16 MiB file whole, a range of it and two ranges as multipart, sent from its handle"
else
    fail "the large file: $(tr -d '\r' <"$work/part.head" | tr '\n' '|') $(tr -d '\r' <"$work/parts.head" | tr '\n' '|')"
fi

# A file dated before 1970 keeps its date, as on other systems.
echo "<p>alt</p>" >"$other/old.html"
touch -d "1969-12-31 00:00 UTC" "$other/old.html"
curl -s --max-time 30 -D "$work/old.head" -o /dev/null http://127.0.0.1:8765/old.html || true
old_status=$(curl -s --max-time 30 -o /dev/null -w '%{http_code}' \
    -H "If-Modified-Since: Wed, 31 Dec 1969 00:00:00 GMT" http://127.0.0.1:8765/old.html || true)
if [ "$(header_of "$work/old.head" Last-Modified)" = "Wed, 31 Dec 1969 00:00:00 GMT" ] &&
    [ "$old_status" = 304 ]; then
    pass "a file dated 1969-12-31 has its Last-Modified, and a conditional request on it is answered 304"
else
    fail "the file dated 1969: $(tr -d '\r' <"$work/old.head" | tr '\n' '|'), the conditional request $old_status"
fi

# More replies of a file in flight at once than a C runtime has descriptors
# (msvcrt has 2048): each holds only the file's handle, and another file is
# still served beside them.
in_flight=$("$here/replies_in_flight.py" 8765 2100 /large.bin /start.html || true)
if [ "$in_flight" = "2100 200" ]; then
    pass "2100 replies of one file in flight at once, and another file served beside them"
else
    fail "replies in flight that began with 200, and the other file's status: $in_flight (2100 200)"
fi
wineserver -k 2>/dev/null || true
wait 2>/dev/null || true

# The desktop under Xvfb: the browser table, the default browser, the close and
# the end of the session, and the paths Windows reads as another file.
if "$here/desktop_under_wine.sh" "$build/Velandrix/bin/Velandrix.exe" "$build/tests/recorder.exe" \
    "$build/tests/session_messages.exe"; then
    pass "the desktop under Xvfb: browsers, the default browser, closing, the session's end, refused names"
else
    fail "the desktop under Xvfb"
fi
if [ "$failures" -gt 0 ]; then
    echo "wine_tests: $failures failed" >&2
    exit 1
fi
echo "wine_tests: all passed"
