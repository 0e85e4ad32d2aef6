# Shared set-up of the bench scripts, sourced after `script` holds the script's
# own path and `launcher` the launcher to measure: installs what is missing,
# builds the launcher when needed, and re-runs the script in a private network
# namespace, so the fixed port range meets nobody else.

# Installs each named Debian package whose command is missing.
need() {
    for tool in "$@"; do
        command -v "$tool" >/dev/null ||
            { apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$tool"; }
    done
}

prepare_launcher() {
    [ -x "$launcher" ] || { cmake --preset release >/dev/null && cmake --build --preset release >/dev/null; }
    if [ "${IN_PRIVATE_NETWORK:-}" != 1 ]; then
        IN_PRIVATE_NETWORK=1 exec tests/in_private_network.sh "$script" "$launcher"
    fi
}

# Serves `root` in test mode; sets `pid`, `base` (http://localhost:PORT) and `port`.
start_launcher() {
    root=$1
    VELANDRIX_TEST_NO_BROWSER=1 "$launcher" "$root" > "$root/url" &
    pid=$!
    while ! grep -q http "$root/url" 2>/dev/null; do sleep 0.05; done
    base=$(sed 's|/start.html||' "$root/url")
    port=$(echo "$base" | sed 's|.*:||')
}

# A scratch root with a start page and one file of random bytes (name, size in
# MiB), served in test mode until the script ends.
serve_scratch_root() {
    root=$(mktemp -d)
    pid=
    trap 'kill $pid 2>/dev/null; rm -rf "$root"' EXIT
    echo '<!DOCTYPE html><title>bench</title>' > "$root/start.html"
    head -c $(($2 * 1024 * 1024)) /dev/urandom > "$root/$1"
    start_launcher "$root"
}
