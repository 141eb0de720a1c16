#!/bin/sh
# version_test.sh SNGCUT SOURCE: --version says "audio: no" where --audio answers that the build
# renders none, and "audio: yes" where it looks for the SoundFont instead; either way before the
# source is read.
sngcut=$1 source=$2
version=$("$sngcut" --version) || { echo "$sngcut --version failed"; exit 1; }
asked=$("$sngcut" --audio=wav --soundfont=/nonexistent.sf2 "$source" 2>&1)
case $version in
  *"
audio: no
"*) wanted='renders no audio' ;;
  *"
audio: yes
"*) wanted='/nonexistent.sf2' ;;
  *) printf 'no audio line in:\n%s\n' "$version"; exit 1 ;;
esac
case $asked in
  *"$wanted"*) exit 0 ;;
  *) printf '%s\n--audio said:\n%s\n(wanted it to say %s)\n' "$version" "$asked" "$wanted"; exit 1 ;;
esac
