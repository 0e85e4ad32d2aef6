#!/bin/sh
# The RPM installed by rpm itself into roots of its own, in a user namespace
# where this user is root. Into an empty root (--nodeps, since nothing it needs
# is there; its scriptlets find no shell there, and rpm goes on without them)
# every file lands, the root's database lists the package, and the launcher
# there serves. Into a root with a shell and stand-ins for the desktop's tools,
# which record their calls, the scriptlets refresh the menus and the icon
# cache once installed and again once erased, and the erase leaves none of the
# package's files.
# Usage: rpm_install.sh <package.rpm>
set -eu
rpm=$(readlink -f "$1")
here=$(dirname "$(readlink -f "$0")")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "rpm_install: FAIL: $*" >&2
    exit 1
}
# Runs rpm on a root; where the root has a dev/null, this machine's is bound over it.
# Usage: in_root <root> <rpm options>
in_root() {
    unshare --user --map-root-user --mount sh -c '
        [ ! -e "$0/dev/null" ] || mount --bind /dev/null "$0/dev/null"
        exec rpm --root "$0" --dbpath /var/lib/rpm "$@"' "$@"
}
files=$(rpm -qp --qf '[%{FILEMODES:perms} %{FILENAMES}\n]' "$rpm" | sed -n 's/^[^d][^ ]* //p')

empty=$work/empty
mkdir "$empty"
in_root "$empty" --nodeps -i "$rpm" >"$work/install.log" 2>&1 ||
    fail "rpm could not install into an empty root: $(cat "$work/install.log")"
for file in $files; do
    [ -f "$empty$file" ] || fail "$file is not installed"
done
name=$(rpm -qp --qf '%{NAME}-%{VERSION}-%{RELEASE}.%{ARCH}' "$rpm")
[ "$(in_root "$empty" -q velandrix 2>/dev/null)" = "$name" ] || fail "the root's database does not list $name"
"$here/../in_private_network.sh" "$here/installed_launcher.sh" "$empty" || fail "the launcher installed by rpm does not serve"

# The shell, with the libraries it loads, and each tool the scriptlets call.
shell=$work/shell
mkdir -p "$shell/bin" "$shell/usr/bin" "$shell/dev"
touch "$shell/dev/null"
cp "$(readlink -f /bin/sh)" "$shell/bin/sh"
for library in $(ldd /bin/sh | grep -o '/[^ ]*'); do
    mkdir -p "$shell${library%/*}"
    cp "$(readlink -f "$library")" "$shell$library"
done
for tool in update-desktop-database gtk-update-icon-cache touch; do
    printf '#!/bin/sh\necho "%s $*" >>/calls\n' "$tool" >"$shell/usr/bin/$tool"
    chmod +x "$shell/usr/bin/$tool"
done
in_root "$shell" --nodeps -i "$rpm" >"$work/install.log" 2>&1 ||
    fail "rpm could not install into a root with a shell: $(cat "$work/install.log")"
grep -q 'failed' "$work/install.log" && fail "a scriptlet failed: $(cat "$work/install.log")"
installed_calls=$(cat "$shell/calls" 2>/dev/null || true)
for call in "update-desktop-database -q /usr/share/applications" "touch --no-create /usr/share/icons/hicolor" \
    "gtk-update-icon-cache -q /usr/share/icons/hicolor"; do
    printf '%s\n' "$installed_calls" | grep -qxF "$call" || fail "installing did not call '$call'; the calls: $installed_calls"
done
rm "$shell/calls"
in_root "$shell" --nodeps -e velandrix >"$work/erase.log" 2>&1 || fail "rpm could not erase the package: $(cat "$work/erase.log")"
erased_calls=$(cat "$shell/calls" 2>/dev/null || true)
for call in "update-desktop-database -q /usr/share/applications" "gtk-update-icon-cache -q /usr/share/icons/hicolor"; do
    printf '%s\n' "$erased_calls" | grep -qxF "$call" || fail "erasing did not call '$call'; the calls: $erased_calls"
done
for file in $files; do
    [ ! -e "$shell$file" ] || fail "$file is left behind after the erase"
done
echo "rpm_install: $name installed into an empty root, where it serves; its scriptlets refresh the menus and icons"
