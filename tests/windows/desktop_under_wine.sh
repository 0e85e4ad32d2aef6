#!/bin/bash
# The Windows launcher's desktop under Wine and Xvfb, from a folder whose name
# holds a space and non-ASCII letters: request paths that Windows reads as
# another file, a stream or a device are refused; the browser table through a
# stand-in browser placed at the table's paths and registered under App Paths;
# the default browser through Wine's shell when none is there; a browser that
# stays holds no folder of the launcher's, which can then be removed; and the
# launcher's end with status 0 when its hidden window is closed and when the
# session ends. Run inside a private network namespace, as wine_tests.sh runs it.
# Usage: desktop_under_wine.sh Velandrix.exe recorder.exe session_messages.exe
# Uses the prefix in $WINEPREFIX when one is given, else makes one of its own.
set -u
# The 64-bit loader itself: the wine script asks for a 32-bit Wine on standard error.
wine=/usr/lib/wine/wine64

exe_build=$1
recorder=$2
session_messages=$3
here=$(cd "$(dirname "$0")" && pwd)

work=$(mktemp -d)
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
if [ -z "${WINEPREFIX:-}" ]; then
    export WINEPREFIX=$work/prefix
    wineboot -i >/dev/null 2>&1
fi
xvfb_pid=
cleanup() {
    wineserver -k 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() {
    echo "desktop_under_wine: FAIL: $*" >&2
    failures=$((failures + 1))
}

drive=$WINEPREFIX/drive_c
home_windows='C:\Users\Jürgen 田中\Fenster Test\Velandrix'
home_unix="$drive/Users/Jürgen 田中/Fenster Test/Velandrix"
mkdir -p "$home_unix/bin"
cp "$exe_build" "$home_unix/bin/Velandrix.exe"
cp -r "$(dirname "$exe_build")/../Resources" "$home_unix/"
app="$home_unix/Resources/app"
echo console > "$app/console.txt"
echo nullable > "$app/nullable.txt"
launcher="$home_windows\\bin\\Velandrix.exe"

export RECORD_FILE='C:\record.txt' RECORD_DIRECTORY=1
record=$drive/record.txt

# Starts the launcher in the background in its own folder, as a double-click
# does; its standard streams go to $work, with Wine's word on a window it could
# not make.
start_launcher() {
    rm -f "$record" "$work/out" "$work/err"
    (cd "$home_unix/bin" && WINEDEBUG=-all,err+winediag exec "$wine" "$launcher" >"$work/out" 2>"$work/err") &
    launcher_pid=$!
}

# Waits (far longer than a healthy start takes) for a file to appear.
wait_for() {
    for _ in $(seq 300); do
        [ -s "$1" ] && return 0
        sleep 0.1
    done
    return 1
}

# Waits for the launcher to end and checks its status.
expect_ended() {
    local what=$1 status
    for _ in $(seq 300); do
        kill -0 "$launcher_pid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$launcher_pid" 2>/dev/null; then
        fail "$what: the launcher did not end"
        kill "$launcher_pid"
        wineserver -k
        return
    fi
    wait "$launcher_pid"
    status=$?
    [ "$status" = 0 ] || fail "$what: the launcher ended with status $status"
}

## Request paths, in test mode.
VELANDRIX_TEST_NO_BROWSER=1 start_launcher
wait_for "$work/out" || fail "test mode printed no URL"
url=$(head -n1 "$work/out" | tr -d '\r')
base=${url%/start.html}
status_of() {
    curl --path-as-is -s -o /dev/null -w '%{http_code}' "$base$1"
}
refused=(
    '/start.html.' '/start.html%20' '/sub./start.html' '/sub%20/start.html'
    '/..%5c..%5cbin%5cVelandrix.exe' '/start.html%5c' '/C:/windows/win.ini'
    '/start.html::$DATA' '/start.html:hidden' '/%01' '/nul' '/NUL.txt' '/aux.html'
    '/com1' '/lpt1.js' '/sub/nul' '/nul%20%20' '/conin$' '/CONOUT$' '/com%C2%B9'
    '/LPT%C2%B3.txt' '/con.txt'
)
for path in "${refused[@]}"; do
    got=$(status_of "$path")
    [ "$got" = 403 ] || fail "$path answered $got, not 403"
done
for pair in '/ 200' '/start.html 200' '/console.txt 200' '/nullable.txt 200' '/missing.html 404'; do
    got=$(status_of "${pair% *}")
    [ "$got" = "${pair#* }" ] || fail "${pair% *} answered $got, not ${pair#* }"
done
kill "$launcher_pid"
wineserver -k
wait "$launcher_pid" 2>/dev/null

## The desktop, under Xvfb.
Xvfb -displayfd 3 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb_pid=$!
wait_for "$work/display" || fail "Xvfb did not start"
export DISPLAY=:$(cat "$work/display")
# Wine's desktop stays from here on: between two launchers it would otherwise
# close, and take the next launcher's window with it when that starts just then.
x86_64-w64-mingw32-gcc -municode -mwindows -o "$work/desktop_holder.exe" "$here/desktop_holder.c" ||
    fail "could not build the desktop's holder"
"$wine" "$work/desktop_holder.exe" &

app_paths='HKCU\Software\Microsoft\Windows\CurrentVersion\App Paths'
machine_app_paths='HKLM\Software\Microsoft\Windows\CurrentVersion\App Paths'
# The user's local application data, as Wine names it for this prefix.
local_app_data_windows=$("$wine" cmd.exe /c 'echo %LOCALAPPDATA%' 2>/dev/null | tr -d '\r')
local_app_data=$("$wine" winepath.exe -u "$local_app_data_windows" 2>/dev/null | tr -d '\r')
chromium="$local_app_data_windows\\Chromium\\Application\\chrome.exe"
# Where the browser starts: the launcher leaves the folder it was started in,
# so that a running browser holds no folder an uninstall must remove.
profile_windows=$("$wine" cmd.exe /c 'echo %USERPROFILE%' 2>/dev/null | tr -d '\r')

# Copies the stand-in browser to a Windows path.
place_browser() {
    local unix
    unix=$("$wine" winepath.exe -u "$1" 2>/dev/null | tr -d '\r')
    mkdir -p "$(dirname "$unix")"
    cp "$recorder" "$unix"
}

register() {
    "$wine" reg add "$1" /ve /d "$2" /f >/dev/null 2>&1
}

forget_browsers() {
    for key in "$app_paths\\chrome.exe" "$app_paths\\msedge.exe" \
        "$machine_app_paths\\chrome.exe" "$machine_app_paths\\msedge.exe"; do
        "$wine" reg delete "$key" /f >/dev/null 2>&1
    done
    rm -rf "$drive/Stand-in" "$drive/Program Files/Google" "$drive/Program Files (x86)/Microsoft" \
        "$local_app_data/Google" "$local_app_data/Chromium" "$local_app_data/Stand-in Edge"
}

# Starts the launcher, expects the stand-in at `program` with the window's
# arguments, then closes the launcher's window and expects status 0.
expect_browser() {
    local what=$1 program=$2 expected
    start_launcher
    if ! wait_for "$record"; then
        fail "$what: no browser was started"
    else
        expected=$(printf 'arg %s\narg --app=%s\narg --no-first-run\narg --disable-default-apps\ndirectory %s' \
            "$program" "$(sed -n 's/^arg --app=//p' "$record" | tr -d '\r')" "$profile_windows")
        [ "$(tr -d '\r' <"$record")" = "$expected" ] || fail "$what: started $(cat "$record")"
        grep -q '^arg --app=http://localhost:87[6-8][0-9]/start.html' "$record" ||
            fail "$what: no start URL in $(cat "$record")"
    fi
    "$wine" "$session_messages" close || fail "$what: no launcher window to close $(cat "$work/err")"
    expect_ended "$what, closed"
    forget_browsers
}

place_browser 'C:\Stand-in\Per User\chrome.exe'
register "$app_paths\\chrome.exe" '"C:\Stand-in\Per User\chrome.exe"'
place_browser 'C:\Stand-in\Machine\chrome.exe'
register "$machine_app_paths\\chrome.exe" 'C:\Stand-in\Machine\chrome.exe'
place_browser 'C:\Program Files\Google\Chrome\Application\chrome.exe'
expect_browser "the user's App Paths before the machine's" 'C:\Stand-in\Per User\chrome.exe'

place_browser 'C:\Stand-in\Machine\chrome.exe'
register "$machine_app_paths\\chrome.exe" 'C:\Stand-in\Machine\chrome.exe'
place_browser 'C:\Stand-in\Edge User\msedge.exe'
register "$app_paths\\msedge.exe" 'C:\Stand-in\Edge User\msedge.exe'
expect_browser "the machine's Chrome before the user's Edge" 'C:\Stand-in\Machine\chrome.exe'

# A registration that names a folder through the environment, as REG_EXPAND_SZ.
place_browser "$local_app_data_windows\\Stand-in Edge\\msedge.exe"
"$wine" reg add "$app_paths\\msedge.exe" /ve /t REG_EXPAND_SZ \
    /d '%LOCALAPPDATA%\Stand-in Edge\msedge.exe' /f >/dev/null 2>&1
place_browser "$chromium"
expect_browser "a registration with the environment in it" \
    "$local_app_data_windows\\Stand-in Edge\\msedge.exe"

place_browser 'C:\Program Files (x86)\Microsoft\Edge\Application\msedge.exe'
place_browser "$chromium"
expect_browser "Edge's folder before Chromium's" \
    'C:\Program Files (x86)\Microsoft\Edge\Application\msedge.exe'

place_browser "$chromium"
expect_browser "Chromium's folder" "$chromium"

# No browser: Wine's shell hands the URL to the first of its own browsers, here
# a stand-in that records it.
cat >"$work/default-browser" <<EOF
#!/bin/sh
printf '%s\n' "\$@" >"$work/default-browser.partial" && mv "$work/default-browser.partial" "$work/default-browser.txt"
EOF
chmod +x "$work/default-browser"
"$wine" reg add 'HKCU\Software\Wine\WineBrowser' /v Browsers /d "$work/default-browser" /f >/dev/null 2>&1
start_launcher
if wait_for "$work/default-browser.txt"; then
    grep -q '^http://localhost:87[6-8][0-9]/start.html$' "$work/default-browser.txt" ||
        fail "the default browser got $(cat "$work/default-browser.txt")"
else
    fail "the default browser was not asked"
fi
wait_for "$work/err"
grep -q 'Velandrix could not open a Chromium application window: Google Chrome, Microsoft Edge, or Chromium was not found' "$work/err" ||
    fail "no fallback notice on standard error: $(cat "$work/err")"
"$wine" "$session_messages" close || fail "fallback: no launcher window to close"
expect_ended "fallback, closed"

# A browser that stays after the launcher has ended holds no folder of the
# launcher's: the launcher's whole folder can then be removed, as an uninstall does.
# (cmd is given a name in ASCII: it reads its arguments in another code page.)
mkdir -p "$drive/Removed"
cp -R "$home_unix" "$drive/Removed/"
kept_home=$home_unix kept_launcher=$launcher
home_unix=$drive/Removed/Velandrix launcher='C:\Removed\Velandrix\bin\Velandrix.exe'
place_browser "$chromium"
RECORD_STAY=1 start_launcher
wait_for "$record" || fail "a browser that stays: none was started"
"$wine" "$session_messages" close || fail "a browser that stays: no launcher window to close"
expect_ended "a browser that stays, closed"
"$wine" cmd.exe /c rd /s /q 'C:\Removed\Velandrix' >/dev/null 2>&1
[ ! -e "$home_unix" ] || fail "a browser that stays keeps the launcher's folder: $(cd "$home_unix" && find . -type d | tr '\n' ' ')"
"$wine" taskkill /F /IM chrome.exe >/dev/null 2>&1
home_unix=$kept_home launcher=$kept_launcher
forget_browsers

# The end of the session: WM_QUERYENDSESSION, answered yes, then WM_ENDSESSION,
# after which the launcher ends by itself.
place_browser "$chromium"
start_launcher
wait_for "$record" || fail "end of session: no browser was started"
"$wine" "$session_messages" end-session
answer=$?
[ "$answer" = 0 ] || fail "end of session: the session messages ended $answer"
expect_ended "end of session"

# Wine's own end of session. wineboot ends, with status 0, a program that has
# not ended once it has answered WM_ENDSESSION, so this shows only that the
# launcher answers and does not hold the session up.
start_launcher
wait_for "$record" || fail "wineboot -e: no browser was started"
wineboot -e >/dev/null 2>&1 || fail "wineboot -e failed: the end of the session was refused"
expect_ended "wineboot -e"

[ "$failures" = 0 ] && echo "desktop_under_wine: all passed"
exit $((failures > 0))
