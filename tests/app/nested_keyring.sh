#!/usr/bin/env bash
# nested_keyring.sh CMD...: runs CMD on a private session bus with an unlocked gnome-keyring of
# its own, for tests that lock the keyring; everything is stopped and removed afterwards.
set -euo pipefail
if [ "${1:-}" != "--inside" ]; then
    exec dbus-run-session -- "$0" --inside "$@"
fi
shift
dir=$(mktemp -d)
chmod 700 "$dir"
export XDG_DATA_HOME=$dir XDG_RUNTIME_DIR=$dir
printf 'nested' | gnome-keyring-daemon --foreground --unlock --components=secrets \
    >/dev/null 2>&1 &
keyring=$!
trap 'kill "$keyring" 2>/dev/null; wait "$keyring" 2>/dev/null; rm -rf "$dir"' EXIT
for _ in $(seq 100); do
    gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
        --method org.freedesktop.DBus.NameHasOwner org.freedesktop.secrets 2>/dev/null |
        grep -q true && break
    sleep 0.05
done
"$@"
