#!/usr/bin/env bash
# lane: heavy
# The capture tests (microphone thread, emitter, commands over the fake audio input) and the
# SpeechMike listener's (over the fake HID facility), built with the thread sanitizer in a build
# tree of their own; only their target is built.
source "$(dirname "$0")/../lib.sh"
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"
sanitized_gtest "$ORVANE_ROOT/build-tsan" orvane_audio_tests -DCMAKE_BUILD_TYPE=Debug -DORVANE_SANITIZE=thread
