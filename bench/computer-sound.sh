#!/usr/bin/env bash
# The teleconsultation capture of the real program against a private PulseAudio: from a tone
# starting on the default output to the first chunk that holds it, and a 60 s mixed capture
# (ORVANE_MIXED_SECONDS) with its chunks beside the expected count and the blocks reported lost.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/support/lib.sh
smoke ORVANE_MIXED_SECONDS=2
desktop_figures computer-sound-figures 300000
