#!/bin/sh
# Seeds, one at a time, faults into copies of the setup's script, makes both
# versions' setups from the zips' folders with each, and fails unless the
# installer test (installer.sh) fails on every one: an uninstaller that
# leaves the Uninstall key, an upgrade that does not close the running launcher,
# one that asks it to close but goes on at once, one that goes on over a
# launcher that does not end, a shortcut that starts the launcher in its
# install folder, a setup that does not find a launcher showing why it could
# not start, and an upgrade into another folder than the older version's that
# installs into the old one instead, or that leaves the old folder holding its
# uninstaller.
# Usage: installer_faults.sh <zip> <next version's zip> <icon.ico>
set -eu
[ $# -eq 3 ] || {
    echo "usage: $0 <zip> <next version's zip> <icon.ico>" >&2
    exit 2
}
here=$(dirname "$(readlink -f "$0")")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "installer_faults: FAIL: $*" >&2
    exit 1
}
version_of() { basename "$1" | sed -n 's/^Velandrix-\([0-9.]*\)-windows-x64\.zip$/\1/p'; }
zip=$(readlink -f "$1")
next_zip=$(readlink -f "$2")
icon=$(readlink -f "$3")
this=$(version_of "$zip")
next=$(version_of "$next_zip")
unzip -q "$zip" -d "$work/this" && unzip -q "$next_zip" -d "$work/next" || fail "could not unpack the zips"

seed() { # <fault> <sed expression that seeds it into installer.nsi>
    rm -rf "$work/packaging" "$work/setups"
    mkdir -p "$work/setups"
    cp -R "$here/../../packaging/windows" "$work/packaging"
    sed -i "$2" "$work/packaging/installer.nsi"
    ! cmp -s "$here/../../packaging/windows/installer.nsi" "$work/packaging/installer.nsi" || fail "could not seed: $1"
    for version in "$this" "$next"; do
        [ "$version" = "$this" ] && folder=$work/this || folder=$work/next
        "$work/packaging/make-installer.sh" "$folder/Velandrix" "$version" "$icon" \
            "$work/setups/Velandrix-$version-windows-x64-setup.exe" || fail "could not make the setup with $1"
    done
    if why=$("$here/installer.sh" "$zip" \
        "$work/setups/Velandrix-$this-windows-x64-setup.exe" "$next_zip" \
        "$work/setups/Velandrix-$next-windows-x64-setup.exe" 2>&1); then
        fail "the installer test passes $1"
    fi
    echo "installer_faults: $1: $(printf '%s\n' "$why" | grep 'FAIL' | head -n 1)"
}
seed "an uninstaller that leaves the Uninstall key" '/^    DeleteRegKey HKCU "${UNINSTALL_KEY}"$/d'
seed "an upgrade that does not close the running launcher" 's/^Function ${UN}CloseRunningLauncher$/&\n    Return/'
# The older version's uninstaller closes the launcher too, and waits; so that
# it does not make up for a setup that does not wait, it is not run here.
seed "an upgrade that does not wait for the launcher to end" 's/^            SendMessage $R1 .*$/&\n            Return/; /^        ExecWait .*UNINSTALLER/d'
seed "an upgrade that goes on over a launcher that does not end" 's/^            Quit$/            Return/'
seed "a shortcut that starts the launcher in its install folder" '/^    SetOutPath "$PROFILE"$/d'
seed "a setup that does not look for a launcher showing its start failure" '/FindWindow $R1 "${FAILURE_WINDOW_CLASS}"/d'
seed "an upgrade into another folder that installs into the old one" '/^        StrCpy $INSTDIR $R9$/d'
seed "an upgrade into another folder that leaves the old uninstaller" '/^        Delete "$INSTDIR\\${UNINSTALLER}"$/d'
