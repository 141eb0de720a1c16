#!/usr/bin/env bash
# --audio's real-time multiple: seconds of audio rendered per second of wall time, by sngcut on
# its -T threads and, as the peer, by the fluidsynth command line rendering the same .mid files
# one after another. bench/audio_realtime.sh BUILD/sngcut [SOUNDFONT] [COPIES]
set -euo pipefail
sngcut=$(realpath "$1")
soundfont=${2:-/usr/share/sounds/sf2/TimGM6mb.sf2}
copies=${3:-30}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sample="$(dirname "$0")/../examples/GAME.DAT"
for _ in $(seq "$copies"); do cat "$sample"; done >"$work/BIG.DAT"
cd "$work"
"$sngcut" -q -o mid --midi --gm --loops=2 BIG.DAT
seconds_of() { python3 -c "import wave,glob,sys; print(sum(wave.open(f).getnframes() for f in glob.glob(sys.argv[1]+'/*.wav'))/44100)" "$1"; }
uptime
for run in 1 2; do
  start=$(date +%s.%N)
  "$sngcut" -q -o "wav$run" --audio=wav --soundfont="$soundfont" BIG.DAT
  wall=$(echo "$(date +%s.%N) - $start" | bc)
  audio=$(seconds_of "wav$run")
  echo "sngcut --audio=wav, run $run: ${audio} s of audio in ${wall} s: $(echo "$audio / $wall" | bc)x real time"
  mkdir -p "cli$run"
  start=$(date +%s.%N)
  for mid in mid/*.mid; do
    fluidsynth -ni -F "cli$run/$(basename "$mid" .mid).wav" -r 44100 "$soundfont" "$mid" >/dev/null 2>&1
  done
  wall=$(echo "$(date +%s.%N) - $start" | bc)
  # Its files run on through the release below hearing that sngcut's leave off: its own seconds.
  audio=$(seconds_of "cli$run")
  echo "fluidsynth -F, one file at a time, run $run: ${audio} s of audio: $(echo "$audio / $wall" | bc)x real time"
  uptime
done
