#!/bin/sh
# The Windows setup under Wine, in a fresh prefix with an X server of its own
# (the launcher's hidden window needs a display): a silent install lays out the
# zip's folder beside an uninstaller, a Start-menu shortcut to the launcher with
# its icon that starts it in the user's profile, and every value of the
# Uninstall entry; the launcher started through the shortcut's target in test
# mode serves its start page; started so again
# outside test mode, it is closed by the next version's silent setup and ends
# with status 0, and the next version takes its place; a launcher that cannot
# be asked to close stops a setup, which then changes nothing; one that shows
# why it could not start is closed by a setup all the same; the silent
# uninstall that the entry names, once it has ended, leaves no file, folder,
# shortcut or key behind; and an upgrade into another folder than the older
# version's takes the older folder away and leaves the entry naming the new
# one. It runs itself in a private network namespace
# (tests/in_private_network.sh).
# Usage: installer.sh <zip> <setup.exe> <next version's zip> <next version's setup.exe>
set -eu
[ $# -eq 4 ] || {
    echo "usage: $0 <zip> <setup.exe> <next version's zip> <next version's setup.exe>" >&2
    exit 2
}
here=$(dirname "$(readlink -f "$0")")
if [ -z "${VELANDRIX_WINE_NETWORK:-}" ]; then
    VELANDRIX_WINE_NETWORK=1 exec "$here/../in_private_network.sh" "$0" "$@"
fi
# The 64-bit loader itself: the wine script asks for a 32-bit Wine on standard error.
wine=/usr/lib/wine/wine64
work=$(mktemp -d)
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
x_server=""
trap 'wineserver -k 2>/dev/null; [ -z "$x_server" ] || kill "$x_server"; rm -rf "$work"' EXIT
fail() {
    echo "installer: FAIL: $*" >&2
    exit 1
}
# Tries the command every 0.1 s until it succeeds; false once the seconds have passed.
within() { # <seconds> <command>...
    limit=$(($1 * 10))
    shift
    tries=0
    until "$@"; do
        tries=$((tries + 1))
        [ "$tries" -le "$limit" ] || return 1
        sleep 0.1
    done
}
# The same, failing with the message once the seconds have passed.
poll() { # <seconds> <message> <command>...
    seconds=$1
    message=$2
    shift 2
    within "$seconds" "$@" || fail "$message"
}
has_ended() { ! kill -0 "$1" 2>/dev/null; }
version_of() { # <zip or setup>: the version in its name
    basename "$1" | sed -n 's/^Velandrix-\([0-9.]*\)-windows-x64\(-setup\.exe\|\.zip\)$/\1/p'
}
version=$(version_of "$1")
next_version=$(version_of "$3")
[ -n "$version" ] && [ -n "$next_version" ] && [ "$version" != "$next_version" ] ||
    fail "$1 and $3 are not named for two different versions"
setup=$(readlink -f "$2")
next_setup=$(readlink -f "$4")
no_window=$work/no_window.exe
x86_64-w64-mingw32-gcc -municode -mwindows -o "$no_window" "$here/no_window.c" || fail "could not build the stand-in launcher"
desktop_holder=$work/desktop_holder.exe
x86_64-w64-mingw32-gcc -municode -mwindows -o "$desktop_holder" "$here/desktop_holder.c" || fail "could not build the desktop's holder"
foreign_uninstaller=$work/foreign_uninstaller.exe
x86_64-w64-mingw32-gcc -municode -mwindows -o "$foreign_uninstaller" "$here/foreign_uninstaller.c" ||
    fail "could not build the stand-in uninstaller"
unzip -q "$1" -d "$work/this" || fail "could not unpack $1"
unzip -q "$3" -d "$work/next" || fail "could not unpack $3"

Xvfb -displayfd 3 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
x_server=$!
poll 10 "Xvfb did not start within 10 s" test -s "$work/display"
export DISPLAY=":$(cat "$work/display")"
wineboot -i >/dev/null 2>&1 || fail "wineboot could not make a prefix"
# Wine's desktop stays from here on: between two launchers it would otherwise
# close, and take the next launcher's window with it when that starts just then.
"$wine" "$desktop_holder" &
# With no browser of its own in the prefix, the launcher outside test mode
# asks the shell to open its page, which Wine hands to the host's browser:
# here true(1).
"$wine" reg add 'HKCU\Software\Wine\WineBrowser' /v Browsers /d true /f >/dev/null 2>&1 ||
    fail "could not set Wine's browser"

user=$(id -un)
profile="$WINEPREFIX/drive_c/users/$user"
folder="$profile/AppData/Local/Programs/Velandrix"
shortcut="$profile/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Velandrix.lnk"
install_dir="C:\\users\\$user\\AppData\\Local\\Programs\\Velandrix"
launcher="$install_dir\\bin\\Velandrix.exe"
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Velandrix'

# What is in the prefix before the setup: its files but Windows' own, and the
# keys of HKCU\Software but Wine's own under Software\Wine: the display's
# settings, kept there while a display is open, and the menu files that Wine's
# menu builder records for a shortcut, on its own schedule, and may still be
# recording or forgetting when the uninstall has ended. Velandrix writes
# nothing there. The uninstaller runs from a copy in TEMP, which cannot remove
# itself and is left to Windows' clean-up of temporary files: only that copy
# may be new.
snapshot() { # <name>
    (cd "$WINEPREFIX/drive_c" && find . -path ./windows -prune -o -print | sort) |
        grep -v "^\./users/$user/Temp/~nsu[0-9A-Za-z]*\.tmp\(/Un\.exe\)\{0,1\}$" >"$work/$1.files"
    "$wine" reg export 'HKCU\Software' "$work/exported.reg" /y >/dev/null 2>&1 || fail "could not export HKCU\\Software"
    iconv -f UTF-16 -t UTF-8 "$work/exported.reg" | tr -d '\r' |
        awk '/^\[/ { skip = $0 == "[HKEY_CURRENT_USER\\Software\\Wine]" || index($0, "[HKEY_CURRENT_USER\\Software\\Wine\\") == 1 }
            !skip' >"$work/$1.keys"
}

check_files() { # <unpacked zip>: the installed folder is the zip's folder and the uninstaller
    (cd "$1/Velandrix" && find . && echo ./Uninstall.exe) | sort >"$work/expected"
    (cd "$folder" && find . | sort) | diff "$work/expected" - >&2 ||
        fail "the installed folder does not hold exactly the zip's files and Uninstall.exe"
    (cd "$1/Velandrix" && find . -type f) | while IFS= read -r file; do
        cmp -s "$1/Velandrix/$file" "$folder/$file" || fail "installed $file differs from the zip's"
    done
}

check_key() { # <version> <unpacked zip>: every value of the Uninstall entry
    size_kb=$(find "$2/Velandrix" -type f -printf '%s\n' | awk '{ bytes += $1 } END { printf "0x%x", (bytes + 1023) / 1024 }')
    "$wine" reg query "$key" 2>/dev/null | tr -d '\r' |
        sed -n 's/^    \([A-Za-z]*\)    \(REG_[A-Z]*\)    \(.*\)$/\1 \2 \3/p' >"$work/values"
    cat >"$work/expected" <<VALUES
DisplayIcon REG_SZ $launcher,0
DisplayName REG_SZ Velandrix
DisplayVersion REG_SZ $1
EstimatedSize REG_DWORD $size_kb
InstallLocation REG_SZ $install_dir
NoModify REG_DWORD 0x1
NoRepair REG_DWORD 0x1
Publisher REG_SZ Velandrix developers
QuietUninstallString REG_SZ "$install_dir\\Uninstall.exe" /S
UninstallString REG_SZ "$install_dir\\Uninstall.exe"
VALUES
    sort "$work/values" | diff "$work/expected" - >&2 || fail "the Uninstall entry of version $1 has other values"
}

# The silent uninstaller hands its work to a copy of itself and returns at
# once; that copy removes the folder, then the shortcut and last the key. What
# it does is waited for, rather than every process of the prefix, which counts
# Wine's own as well; a key that is left is waited for briefly.
wait_for_uninstall() { # <folder>
    within 60 test ! -e "$1" || true
    within 10 key_is_gone || true
}
key_is_gone() { ! "$wine" reg query "$key" >/dev/null 2>&1; }

wait_for_end() { # <pid> <what>: sets status once it has ended, within 30 s
    poll 30 "$2 still runs 30 s later" has_ended "$1"
    status=0
    wait "$1" || status=$?
}

# The folder and the key that hold the user's apps are Windows' own, and stay.
mkdir -p "$profile/AppData/Local/Programs"
"$wine" reg add 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall' /f >/dev/null 2>&1 ||
    fail "could not make the key of the installed apps"
snapshot before
# An uninstaller that no entry of Velandrix names belongs to another program:
# the setup overwrites it but never runs it.
mkdir -p "$folder"
cp "$foreign_uninstaller" "$folder/Uninstall.exe"
"$wine" "$setup" /S || fail "the silent install ended with status $?"
[ ! -e "$WINEPREFIX/drive_c/foreign-uninstaller-ran" ] ||
    fail "the setup ran an uninstaller that no entry of Velandrix names"
check_files "$work/this"
check_key "$version" "$work/this"
[ -f "$shortcut" ] || fail "no Start-menu shortcut Velandrix.lnk"
python3 "$here/shortcut.py" "$shortcut" >"$work/shortcut" || fail "could not read the shortcut"
printf 'target %s\nicon %s,0\ndirectory C:\\users\\%s\n' "$launcher" "$launcher" "$user" | diff - "$work/shortcut" >&2 ||
    fail "the shortcut does not start the installed launcher with its icon in the user's profile"
target=$(sed -n 's/^target //p' "$work/shortcut")

VELANDRIX_TEST_NO_BROWSER=1 "$wine" "$target" >"$work/out" 2>"$work/err" &
running=$!
printed_url() {
    grep -q '^http://' "$work/out" && return
    has_ended "$running" && fail "the installed launcher ended before it served: $(cat "$work/err")"
    return 1
}
poll 30 "the installed launcher printed no start URL within 30 s" printed_url
url=$(grep '^http://' "$work/out" | head -n 1 | tr -d '\r')
curl -fsS -m 10 "$url" -o "$work/start.html" || fail "could not fetch $url"
cmp -s "$work/start.html" "$work/this/Velandrix/Resources/app/start.html" ||
    fail "the start page served differs from the installed one"
# Ended through Windows, which closes its sockets at once.
"$wine" taskkill /F /IM Velandrix.exe >/dev/null 2>&1 || fail "taskkill could not end the launcher in test mode"
wait_for_end "$running" "the launcher in test mode"

# Outside test mode the launcher has its hidden window, through which a setup
# asks it to close.
"$wine" "$target" >/dev/null 2>&1 &
running=$!
serves_version() {
    [ "$(curl -fsS -m 10 "${url%/start.html}/__velandrix_version" 2>/dev/null)" = "$version" ] && return
    has_ended "$running" && fail "the installed launcher ended before it served"
    return 1
}
poll 30 "the installed launcher did not serve version $version within 30 s" serves_version

"$wine" "$next_setup" /S || fail "the silent upgrade over a running launcher ended with status $?"
wait_for_end "$running" "the launcher that the upgrade should have closed"
[ "$status" -eq 0 ] || fail "the launcher closed by the upgrade ended with status $status"
check_files "$work/next"
check_key "$next_version" "$work/next"

# A launcher that has no window to be asked through keeps its executable: the
# setup says so and stops with its own status, and the installed version
# stays whole.
cp "$no_window" "$folder/bin/Velandrix.exe"
"$wine" "$launcher" 'C:\started' &
running=$!
poll 30 "the stand-in launcher did not start within 30 s" test -e "$WINEPREFIX/drive_c/started"
rm "$WINEPREFIX/drive_c/started"
status=0
"$wine" "$setup" /S || status=$?
[ "$status" -eq 3 ] || fail "a setup over a launcher that cannot be closed ended with status $status, not 3"
kill -0 "$running" 2>/dev/null || fail "the launcher that could not be closed has ended"
cmp -s "$no_window" "$folder/bin/Velandrix.exe" || fail "the stopped setup replaced the running executable"
"$wine" taskkill /F /IM Velandrix.exe >/dev/null 2>&1 || fail "taskkill could not end the launcher that cannot be closed"
wait_for_end "$running" "the launcher that cannot be closed"
cp "$work/next/Velandrix/bin/Velandrix.exe" "$folder/bin/Velandrix.exe"
check_files "$work/next"
check_key "$next_version" "$work/next"

# A launcher that could not start shows why in a box until the person closes
# it; a setup meanwhile closes it instead of stopping, and puts back what is
# missing.
mv "$folder/Resources/app" "$work/app"
"$wine" "$target" >/dev/null 2>"$work/err" &
running=$!
failed_to_start() {
    grep -q 'Velandrix could not start' "$work/err" && return
    has_ended "$running" && fail "the launcher without its app folder ended before it showed why: $(cat "$work/err")"
    return 1
}
poll 30 "the launcher without its app folder said nothing within 30 s" failed_to_start
"$wine" "$next_setup" /S || fail "a setup over a launcher showing its start failure ended with status $?"
wait_for_end "$running" "the launcher showing its start failure"
[ "$status" -eq 1 ] || fail "the launcher closed while showing its start failure ended with status $status, not 1"
rm -rf "$work/app"
check_files "$work/next"
check_key "$next_version" "$work/next"

quiet=$("$wine" reg query "$key" /v QuietUninstallString | tr -d '\r' | sed -n 's/^ *QuietUninstallString *REG_SZ *//p')
uninstaller=$(printf '%s' "$quiet" | sed -n 's/^"\([^"]*\)" \/S$/\1/p')
[ -n "$uninstaller" ] || fail "QuietUninstallString is not a quoted program and /S: $quiet"
"$wine" "$uninstaller" /S || fail "the silent uninstall ended with status $?"
wait_for_uninstall "$folder"
[ ! -e "$folder" ] || fail "the installed folder is left: $(cd "$folder" && find . | head -n 5)"
[ ! -e "$shortcut" ] || fail "the Start-menu shortcut is left"
key_is_gone || fail "the Uninstall key is left"
snapshot after
diff "$work/before.files" "$work/after.files" >&2 || fail "files or folders of the install are left"
diff "$work/before.keys" "$work/after.keys" >&2 || fail "keys or values of the install are left"

# An upgrade into another folder than the older version's: the older version
# goes with its folder, uninstaller and all, and the entry names the new one.
"$wine" "$setup" /S '/D=C:\Old' || fail "the silent install into C:\Old ended with status $?"
"$wine" "$next_setup" /S '/D=C:\New' || fail "the silent upgrade into C:\New ended with status $?"
[ ! -e "$WINEPREFIX/drive_c/Old" ] ||
    fail "the upgrade into C:\New left C:\Old: $(cd "$WINEPREFIX/drive_c/Old" && find . | head -n 5)"
folder=$WINEPREFIX/drive_c/New
install_dir='C:\New'
launcher="$install_dir\bin\Velandrix.exe"
check_files "$work/next"
check_key "$next_version" "$work/next"
"$wine" "$folder/Uninstall.exe" /S || fail "the silent uninstall from C:\New ended with status $?"
wait_for_uninstall "$folder"
[ ! -e "$folder" ] || fail "the uninstall left C:\New"
key_is_gone || fail "the uninstall from C:\New left the Uninstall key"
echo "installer: installed $version, upgraded to $next_version over the running launcher, and uninstalled with nothing left; upgraded from C:\\Old into C:\\New"
