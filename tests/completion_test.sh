#!/usr/bin/env bash
# Asks the bash completion script what it offers for a few command lines:
#   completion_test.sh prefixes SCRIPT          the options, folders after -o, files elsewhere
#   completion_test.sh help SCRIPT SNGCUT       the same options as SNGCUT --help prints
set -uo pipefail
mode=$1 script=$2
# shellcheck source=/dev/null
source "$script" || exit 1

# Outside a completion bash's compopt refuses to run: this one notes what it was asked.
compopt() { compopt_asked="$*"; }

# What the script offers for the words given, the last being the one under the cursor, sorted,
# on one line; ", no space" after it where it asks for none.
offered() {
  compopt_asked=""
  COMP_WORDS=("$@")
  COMP_CWORD=$(($# - 1))
  COMP_LINE="$*"
  COMP_POINT=${#COMP_LINE}
  COMPREPLY=()
  _sngcut
  printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' '
  [[ $compopt_asked == "-o nospace" ]] && printf ', no space '
}

failures=0
expect() {
  local wanted=$1
  shift
  local got
  got=$(offered "$@")
  if [[ "$got" != "$wanted " ]]; then
    printf 'completing [%s]: offered [%s], wanted [%s]\n' "$*" "${got% }" "$wanted"
    failures=$((failures + 1))
    return 1
  fi
}

case $mode in
  prefixes)
    folder=$(mktemp -d) || exit 1
    trap 'rm -rf "$folder"' EXIT
    cd "$folder" || exit 1
    mkdir songs sounds
    touch GAME.DAT SONGS.DAT -- -x.DAT
    # bash gives "--output-dir=s" as the three words "--output-dir", "=" and "s".
    expect '--midi' sngcut --mid
    expect '--midi --min-size' sngcut --mi
    expect '--output-dir' sngcut --out
    expect 'songs sounds' sngcut -o ''
    expect 'songs' sngcut --output-dir son
    expect 'songs sounds' sngcut --output-dir = ''
    expect 'songs' sngcut --output-dir = son
    expect 'songs sounds' sngcut -nqo ''
    expect 'GAME.DAT' sngcut G
    expect 'GAME.DAT' sngcut -o songs G
    expect 'GAME.DAT' sngcut --output-dir = songs -m G
    expect 'GAME.DAT' sngcut -osongs G
    expect '-x.DAT' sngcut -- -
    expect '--midi' sngcut GAME.DAT --mid
    expect 'songs sounds' sngcut -r -o ''
    expect '--no-progress' sngcut GAME.DAT --no-p
    expect '--no-clobber --no-progress' sngcut GAME.DAT --no
    # An option with a few values is completed up to its "=", then offered them.
    expect '--audio= , no space' sngcut --aud
    expect '--all --audio=' sngcut --a
    expect 'flac mp3 ogg opus vgm wav' sngcut --audio =
    expect 'flac mp3 ogg opus vgm wav' sngcut --audio = ''
    expect 'ogg opus' sngcut --audio = o
    expect 'flac mp3 ogg opus vgm wav' sngcut --audio ''
    expect 'adlib soundfont' sngcut --synth =
    expect 'GAME.DAT' sngcut --audio = wav G
    expect 'GAME.DAT' sngcut --audio wav G
    expect '' sngcut --songs ''
    expect '' sngcut --quality = ''
    expect '--midi' sngcut -n --mid
    expect '' sngcut -T ''
    expect 'GAME.DAT' sngcut --threads 4 G
    ;;
  help)
    help=$("$3" --help) || { echo "$3 --help failed"; exit 1; }
    # Every "-x" and "--name" word in the help is an option.
    in_help=$(grep -oE -- '(^|[^[:alnum:]-])--?[[:alnum:]][[:alnum:]-]*' <<<"$help" |
      sed -E 's/^[^-]+//' | grep -vE '^-[[:alnum:]][[:alnum:]-]+' | sort -u | tr '\n' ' ')
    # "--audio=" is offered with its "=", its values to follow.
    got=$(offered sngcut - | sed 's/= / /g')
    if [[ "$got" != "$in_help" ]]; then
      printf 'completing [sngcut -]: offered [%s], wanted [%s]\n' "${got% }" "${in_help% }"
      echo "(the table in $script and the options $3 --help prints have drifted apart)"
      failures=1
    fi
    ;;
  *)
    echo "unknown mode $mode"
    exit 2
    ;;
esac
exit $((failures > 0))
