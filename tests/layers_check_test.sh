#!/usr/bin/env bash
# Holds .ci/check_layers to what it must catch, on a small tree of its own: each breach named by
# file, line, what it includes and the rule it breaks; what keeps the rules passes unnamed.
#   layers_check_test.sh CHECK_LAYERS WORK_FOLDER
set -uo pipefail
check=$1 root=$2
rm -rf "$root" && mkdir -p "$root" || exit 1

# Writes the file $1 below the tree with the lines given after it.
put() {
  local path=$root/$1
  shift
  mkdir -p "$(dirname "$path")" && printf '%s\n' "$@" >"$path"
}
# Writes the file $1 with $2 lines of code, after the line $3.
put_lines() {
  mkdir -p "$(dirname "$root/$1")"
  { printf '%s\n' "$3"; yes 'int x;' | head -n $(($2 - 1)); } >"$root/$1"
}

for folder in platform find midi describe failure songfile api archive audio cli extra; do
  put "src/$folder/README.md" "# $folder"
done
rm "$root/src/extra/README.md"
put src/platform/disk.h '#include <unistd.h>'
put src/cli/options.h '#include "platform/disk.h"'
put src/archive/walk.h '#include "failure/failure.h"'
put src/failure/failure.h '#include <string>'
put include/sngcut/sngcut.h '#include <string>'
put src/find/song.h '#include "sngcut/sngcut.h"'
# Breaches.
put src/find/scanner.h '#include "find/song.h"' '#include "platform/disk.h"'
put src/find/inner/block.h '#include "platform/disk.h"'
put src/midi/events.h '#if 0' '#include "describe/json.h"' '#endif'
put src/describe/json.h '#include "midi/events.h"' '#include "failure/failure.h"'
put src/songfile/output_name.h '#include "songfile/song_file.h"'
put src/songfile/song_file.h '#include "songfile/output_name.h"' '#include "platform/disk.h"' \
  '#include "archive/walk.h"'
put src/audio/render.cpp '#include "songfile/song_file.h"' '#include "archive/walk.h"'
put src/api/api.cpp '#include "songfile/song_file.h"'
put src/failure/text.h '#include "failure/failure.h"' '#include "find/song.h"'
put web/bindings.cpp '#include "find/song.h"' '#include "cli/options.h"'
put src/extra/thing.h '#include <vector>'
put src/cli/run.cpp '#include "cli/options.h"' '#include "audio/render.cpp"' '#include "missing.h"'
put_lines tests/long_test.cpp 601 '// long'
put_lines bench/long_script 601 '#!/bin/sh'
# Within the rules.
put src/cli/main.cpp '#include "archive/walk.h"' '#include "find/song.h"' '#include "sngcut/sngcut.h"'
put_lines tests/edge_test.cpp 600 '// exactly the limit'
put_lines bench/data 700 'not a script'

output=$(python3 "$check" "$root")
status=$?
failures=0
while IFS= read -r wanted; do
  [[ -z "$wanted" ]] && continue
  if ! grep -qF -- "$wanted" <<<"$output"; then
    printf 'not said: %s\n' "$wanted"
    failures=$((failures + 1))
  fi
done <<'EOF'
src/find/scanner.h:2 includes "platform/disk.h" (src/platform/disk.h), against the rule of find
src/find/inner/block.h:1 includes "platform/disk.h" (src/platform/disk.h), against the rule of find
src/midi/events.h:2 includes "describe/json.h" (src/describe/json.h), against the rule of midi
src/describe/json.h:2 includes "failure/failure.h" (src/failure/failure.h), against the rule of describe
src/songfile/output_name.h:1 includes "songfile/song_file.h" (src/songfile/song_file.h), against the rule of songfile's plain half
src/songfile/song_file.h:3 includes "archive/walk.h" (src/archive/walk.h), against the rule of songfile
src/audio/render.cpp:2 includes "archive/walk.h" (src/archive/walk.h), against the rule of audio
src/api/api.cpp:1 includes "songfile/song_file.h" (src/songfile/song_file.h), against the rule of api
src/failure/text.h:2 includes "find/song.h" (src/find/song.h), against the rule of failure
web/bindings.cpp:2 includes "cli/options.h" (src/cli/options.h), against the rule of the page's bindings
src/extra/thing.h: no rule for its folder
src/extra/ has no README.md
src/cli/run.cpp:3 includes "missing.h", no file of src/ or include/
tests/long_test.cpp has 601 lines, over 600
bench/long_script has 601 lines, over 600
EOF
for unnamed in 'src/find/scanner.h:1' 'src/songfile/song_file.h:1' 'src/songfile/song_file.h:2' \
  'src/cli/main.cpp' 'src/cli/run.cpp:1' 'src/cli/run.cpp:2' 'src/find/song.h' \
  'src/describe/json.h:1' 'src/failure/text.h:1' 'web/bindings.cpp:1' 'tests/edge_test.cpp' \
  'bench/data'; do
  if grep -qF -- "check_layers: $unnamed" <<<"$output"; then
    printf 'named, though within the rules: %s\n' "$unnamed"
    failures=$((failures + 1))
  fi
done
if [[ $status -eq 0 ]]; then
  echo "check_layers passed a tree with breaches"
  failures=$((failures + 1))
fi
if [[ $failures -ne 0 ]]; then
  printf '%s\n' "--- what check_layers said:" "$output"
  exit 1
fi
echo "check_layers named every breach and nothing else"
