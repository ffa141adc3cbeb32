#!/usr/bin/env bash
# Installs (or refreshes) the Core service and its audio agent as systemd user units, then enables
# and starts them. Exits non-zero with a one-line reason on stderr when that cannot be done.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
fail() { echo "enable-appliance: $*" >&2; exit 1; }

# shellcheck source=/dev/null
. "$here/appliance.conf" || fail "cannot read $here/appliance.conf"
[ -x "${CORE_SERVICE_EXECUTABLE:-}" ] ||
    fail "the Core service is not installed at '${CORE_SERVICE_EXECUTABLE:-}'"
[ -x "${AUDIO_AGENT_EXECUTABLE:-}" ] ||
    fail "the audio agent is not installed at '${AUDIO_AGENT_EXECUTABLE:-}'"
systemctl --user show-environment >/dev/null 2>&1 || fail "no systemd user session"

units=${XDG_CONFIG_HOME:-$HOME/.config}/systemd/user
mkdir -p "$units"
write_unit() {  # name description executable
    cat >"$units/$1.service.new" <<UNIT
[Unit]
Description=$2

[Service]
ExecStart="$3"
Restart=on-failure

[Install]
WantedBy=default.target
UNIT
    mv -f "$units/$1.service.new" "$units/$1.service"
}
write_unit halvorine-core "Halvorine Core music service" "$CORE_SERVICE_EXECUTABLE"
write_unit halvorine-audio-agent "Halvorine audio agent" "$AUDIO_AGENT_EXECUTABLE"

systemctl --user daemon-reload || fail "systemd could not reload the user units"
systemctl --user enable halvorine-core.service halvorine-audio-agent.service ||
    fail "systemd could not enable the units"
systemctl --user restart halvorine-core.service halvorine-audio-agent.service ||
    fail "a unit failed to start (see: journalctl --user -u halvorine-core -u halvorine-audio-agent)"
