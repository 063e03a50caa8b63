#!/usr/bin/env bash
# A private PulseAudio with a test microphone, for the audio integration tests and benches.
#
#   pulse-test-mic.sh start DIR   starts the server; prints the environment its clients need
#   pulse-test-mic.sh stop DIR    stops it by its process id
#   pulse-test-mic.sh speech DIR  speaks a French sentence into DIR/speech.wav (22.05 kHz)
#                                 and DIR/speech44k.wav (the same at the sink's 44.1 kHz)
#
# The server lives in DIR only (socket, state, cookie, log), never autospawns and never exits
# on idle. Its null sink "orvane_test_sink" (44.1 kHz, stereo, s16le) is fed in real time by
# `paplay -d orvane_test_sink`; the test microphone "orvane_test_mic" (description "Micro de
# test Orvane") is a remap of that sink's monitor, so it is a real source and not a monitor.
# DIR/mic-module holds its module index: `pactl unload-module` it to pull the microphone out.
# A null sink left alone wakes up every 2 s; the first stream opened on its monitor then waits
# up to that long for its first samples and loses what came before, which no real microphone
# does. A recorder of 10 ms fragments on the monitor, kept for the server's life, holds the sink
# at that pace, so the test microphone delivers from its opening on.
# The computer's own sound plays into the default sink "orvane_speakers" (48 kHz); a second
# output, "orvane_headset" (44.1 kHz), is there to switch the default to.
#
# As root: PulseAudio warns "not intended to be run as root" and runs all the same in user
# mode (-n with our own script, no --system); HOME and XDG_* point into DIR so that nothing
# is read from or written to root's home. This works on a fresh Debian 12 CI container too.
set -euo pipefail

cmd=${1:?start, stop or speech}
dir=${2:?directory}
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)

client_env() {
  echo "PULSE_SERVER=unix:$dir/runtime/native"
  echo "PULSE_RUNTIME_PATH=$dir/runtime"
  echo "PULSE_STATE_PATH=$dir/state"
  echo "PULSE_CLIENTCONFIG=$dir/client.conf"
  echo "PULSE_COOKIE=$dir/cookie"
}

case "$cmd" in
  start)
    mkdir -p "$dir/runtime" "$dir/state" "$dir/home"
    chmod 700 "$dir/runtime" "$dir/state"
    echo "autospawn = no" > "$dir/client.conf"
    cat > "$dir/default.pa" <<PA
load-module module-native-protocol-unix auth-anonymous=1 auth-cookie-enabled=0 socket=$dir/runtime/native
load-module module-null-sink sink_name=orvane_test_sink rate=44100 channels=2 format=s16le sink_properties=device.description=Sortie_de_test
load-module module-null-sink sink_name=orvane_speakers rate=48000 channels=2 format=float32le sink_properties=device.description=Haut-parleurs_de_test
load-module module-null-sink sink_name=orvane_headset rate=44100 channels=2 format=s16le sink_properties=device.description=Casque_de_test
set-default-sink orvane_speakers
PA
    export HOME="$dir/home" XDG_CONFIG_HOME="$dir/home" XDG_RUNTIME_DIR="$dir/runtime"
    eval "$(client_env | sed 's/^/export /')"
    pulseaudio -n -F "$dir/default.pa" --daemonize=no --exit-idle-time=-1 --use-pid-file=no \
      --log-target=file:"$dir/pulse.log" </dev/null >/dev/null 2>&1 &
    echo $! > "$dir/pid"
    for _ in $(seq 100); do
      pactl info >/dev/null 2>&1 && break
      kill -0 "$(cat "$dir/pid")" 2>/dev/null || { cat "$dir/pulse.log" >&2; exit 1; }
      sleep 0.1
    done
    pactl info >/dev/null
    pactl load-module module-remap-source source_name=orvane_test_mic master=orvane_test_sink.monitor \
      "source_properties='device.description=\"Micro de test Orvane\"'" > "$dir/mic-module"
    pactl set-default-source orvane_test_mic
    # Ends with the server, whose connection it loses.
    parec --latency-msec=10 --raw -d orvane_test_sink.monitor </dev/null >/dev/null 2>&1 &
    echo $! > "$dir/pace-pid"
    client_env
    ;;
  stop)
    [ -f "$dir/pid" ] || exit 0
    [ -f "$dir/pace-pid" ] && kill "$(cat "$dir/pace-pid")" 2>/dev/null || true
    pid=$(cat "$dir/pid")
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null || true
    rm -f "$dir/pid" "$dir/pace-pid"
    ;;
  speech)
    espeak-ng -v fr -s 150 -w "$dir/speech.wav" \
      "Bonjour docteur, le patient présente une toux sèche depuis trois jours, sans fièvre."
    sox "$dir/speech.wav" -r 44100 "$dir/speech44k.wav"
    ;;
  *)
    echo "unknown command $cmd" >&2
    exit 2
    ;;
esac
