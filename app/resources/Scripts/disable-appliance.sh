#!/usr/bin/env bash
# Stops and disables the Core service's and audio agent's systemd user units and removes them.
# The music and the database are kept. Safe to run when nothing is installed.
set -euo pipefail
units=${XDG_CONFIG_HOME:-$HOME/.config}/systemd/user
names=(halvorine-core.service halvorine-audio-agent.service)

if systemctl --user show-environment >/dev/null 2>&1; then
    systemctl --user disable --now "${names[@]}" 2>/dev/null || true
fi
for name in "${names[@]}"; do
    rm -f "$units/$name"
done
if systemctl --user show-environment >/dev/null 2>&1; then
    systemctl --user daemon-reload || true
fi
