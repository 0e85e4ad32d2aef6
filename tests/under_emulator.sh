#!/bin/sh
# Runs a command line that starts a test program built for another machine
# under qemu-user (qemu-ARCH-static -L <root> <program>, as the cross toolchain
# names the emulator), possibly behind other wrappers such as
# tests/in_private_network.sh. The programs that the tests start, the launcher
# and the stand-in browser, are built for that machine too, so first, in a user
# namespace of its own, it mounts a binfmt_misc of that namespace's own and
# registers qemu there as Debian registers it at boot (/usr/lib/binfmt.d): the
# kernel then hands every such program started below, in nested namespaces
# too, to qemu, with the same root for its libraries. This machine's own
# binfmt_misc is left alone; on a kernel older than Linux 6.7, which gives a
# user namespace none of its own, the machine's own registration of qemu
# (Debian's qemu-user-static makes it where systemd runs) serves instead.
# Usage: under_emulator.sh [<wrapper>...] qemu-ARCH-static -L <root> <program> [arguments]
set -eu
fail() {
    echo "under_emulator: $*" >&2
    exit 1
}
usage="usage: $0 [<wrapper>...] qemu-ARCH-static -L <root> <program> [arguments]"
qemu=""
root=""
after_qemu=0
for argument; do
    case $after_qemu in
    0) case ${argument##*/} in qemu-*-static) qemu=${argument##*/} after_qemu=1 ;; esac ;;
    1) [ "$argument" = -L ] || fail "$usage"; after_qemu=2 ;;
    2) root=$argument; break ;;
    esac
done
[ -n "$root" ] || fail "$usage"
arch=${qemu#qemu-}
registration=/usr/lib/binfmt.d/qemu-${arch%-static}.conf
[ -f "$registration" ] || fail "$registration is missing (Debian's qemu-user-static installs it)"
export QEMU_LD_PREFIX="$root"
exec unshare --user --map-root-user --mount sh -c '
    binfmt=/proc/sys/fs/binfmt_misc
    if mount -t binfmt_misc binfmt_misc $binfmt 2>/dev/null; then
        grep "^:" "$0" >$binfmt/register || exit 1
    elif [ ! -e "$binfmt/qemu-$1" ]; then
        echo "under_emulator: this kernel gives a user namespace no binfmt_misc of its own, and this machine has no qemu-$1 registered" >&2
        exit 1
    fi
    shift
    exec "$@"' "$registration" "${arch%-static}" "$@"
