# shellcheck shell=bash
# Services of a private desktop session, shared by scripts/test-env and scripts/run.
# Each start_* function exports what clients need and records the pid in session_pids;
# stop_session stops them in reverse order and waits for them.

session_pids=()

session_log() { echo "$@" >&2; }

# Xvfb on the first free display.
start_xvfb() {
    local dir=$1
    Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp -noreset 3>"$dir/display" \
        >"$dir/xvfb.log" 2>&1 &
    session_pids+=($!)
    local i
    for i in $(seq 100); do
        [ -s "$dir/display" ] && break
        sleep 0.05
    done
    [ -s "$dir/display" ] || { session_log "Xvfb did not start; see $dir/xvfb.log"; return 1; }
    DISPLAY=":$(cat "$dir/display")"
    export DISPLAY
}

bus_has_name() {
    gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
        --method org.freedesktop.DBus.NameHasOwner "$1" 2>/dev/null | grep -q true
}

# An unlocked gnome-keyring on the current session bus; needs XDG_DATA_HOME and XDG_RUNTIME_DIR.
start_keyring() {
    local dir=$1
    printf 'halvorine' | gnome-keyring-daemon --foreground --unlock --components=secrets \
        >"$dir/keyring.env" 2>"$dir/keyring.log" &
    session_pids+=($!)
    local i
    for i in $(seq 100); do
        bus_has_name org.freedesktop.secrets && return 0
        sleep 0.05
    done
    session_log "gnome-keyring did not take org.freedesktop.secrets; see $dir/keyring.log"
    return 1
}

# A PulseAudio daemon with null sinks of known formats (stereo S32 48 kHz is the default).
start_pulse() {
    local dir=$1
    mkdir -p "$dir/pulse" "$HOME/.config/pulse"
    printf 'enable-remixing = no\nremixing-use-all-sink-channels = no\n' \
        >"$HOME/.config/pulse/daemon.conf"
    cat >"$dir/pulse/test.pa" <<PA
load-module module-native-protocol-unix auth-anonymous=1 socket=$dir/pulse/native
load-module module-null-sink sink_name=halvorine_stereo norewinds=1 format=s32le rate=48000 channels=2 channel_map=front-left,front-right sink_properties=device.description=Halvorine-Stereo-48k
load-module module-null-sink sink_name=halvorine_51 norewinds=1 format=s32le rate=96000 channels=6 channel_map=front-left,front-right,front-center,lfe,rear-left,rear-right sink_properties=device.description=Halvorine-5.1-96k
load-module module-null-sink sink_name=halvorine_71 norewinds=1 format=s32le rate=192000 channels=8 channel_map=front-left,front-right,front-center,lfe,rear-left,rear-right,front-left-of-center,front-right-of-center sink_properties=device.description=Halvorine-7.1-192k
load-module module-null-sink sink_name=halvorine_s16 norewinds=1 format=s16le rate=44100 channels=2 channel_map=front-left,front-right sink_properties=device.description=Halvorine-S16-44k
set-default-sink halvorine_stereo
PA
    pulseaudio -n -F "$dir/pulse/test.pa" --daemonize=no --exit-idle-time=-1 --realtime=no \
        --high-priority=no --use-pid-file=no --log-target=file:"$dir/pulse.log" &
    session_pids+=($!)
    export PULSE_SERVER="unix:$dir/pulse/native"
    local i
    for i in $(seq 100); do
        pactl info >/dev/null 2>&1 && return 0
        sleep 0.05
    done
    session_log "PulseAudio did not start; see $dir/pulse.log"
    return 1
}

stop_session() {
    local i
    for ((i = ${#session_pids[@]} - 1; i >= 0; i--)); do
        kill -TERM "${session_pids[i]}" 2>/dev/null || true
    done
    for ((i = ${#session_pids[@]} - 1; i >= 0; i--)); do
        wait "${session_pids[i]}" 2>/dev/null || true
    done
    session_pids=()
}
