#!/bin/sh
# Makes the .deb and the .tar.gz from a build tree into a folder of it and checks that both hold
# the same files, the ones a user of the package needs, that the .deb's changelog is of its own
# version and holds every release CHANGELOG.md lists, each entry newer than the next, and that
# the .deb recommends what the completion needs:
#   package_test.sh BUILD_DIR PACKAGE_DIR CHANGELOG.md
set -u
build=$1 out=$2 changelog_md=$3

for tool in dpkg-deb dpkg-shlibdeps dpkg-parsechangelog; do
  if ! command -v "$tool" >/dev/null; then
    echo "$tool is missing (Debian package dpkg-dev): the package is not checked"
    [ "${CI:-}" = true ] && exit 1
    exit 77
  fi
done

rm -rf "$out" && mkdir -p "$out" || exit 1
cpack --config "$build/CPackConfig.cmake" -G "DEB;TGZ" -B "$out" >"$out/cpack.log" 2>&1 ||
  { cat "$out/cpack.log"; exit 1; }
deb=$(ls "$out"/*.deb) && tgz=$(ls "$out"/*.tar.gz) || exit 1

expected='usr/bin/sngcut
usr/share/bash-completion/completions/sngcut
usr/share/doc/sngcut/changelog.gz
usr/share/doc/sngcut/copyright
usr/share/man/man1/sngcut.1.gz'
# The regular files: the .deb's from the root, the .tar.gz's from the prefix it is unpacked in.
in_deb=$(dpkg-deb -c "$deb" | awk '$1 ~ /^-/ { sub(/^\.\//, "", $6); print $6 }' | sort)
in_tgz=$(tar -tzf "$tgz" | sed -n 's|^[^/]*/\(.*[^/]\)$|usr/\1|p' | sort)

status=0
if [ "$in_deb" != "$expected" ]; then
  printf 'the .deb holds:\n%s\nwanted:\n%s\n' "$in_deb" "$expected"
  status=1
fi
if [ "$in_tgz" != "$in_deb" ]; then
  printf 'the .tar.gz holds:\n%s\nthe .deb:\n%s\n' "$in_tgz" "$in_deb"
  status=1
fi

mkdir "$out/root" && dpkg-deb -x "$deb" "$out/root" || exit 1
gzip -dc "$out/root/usr/share/doc/sngcut/changelog.gz" >"$out/changelog" || exit 1
package_version=$(dpkg-deb -f "$deb" Version)
changelog_version=$(dpkg-parsechangelog -l "$out/changelog" -S Version) || status=1
if [ "$changelog_version" != "$package_version" ]; then
  echo "the changelog's latest entry is $changelog_version, the package $package_version:" \
    "CHANGELOG.md needs a section for it"
  status=1
fi
# Every "## VERSION - DATE" section, newest first, is an entry; "## Unreleased" is none.
released=$(sed -n 's/^## \([0-9][^ ]*\) - .*/\1/p' "$changelog_md")
entries=$(dpkg-parsechangelog -l "$out/changelog" --format rfc822 --all | sed -n "s/^Version: //p")
if [ "$entries" != "$released" ]; then
  printf 'the changelog holds the entries:\n%s\nCHANGELOG.md releases:\n%s\n' "$entries" "$released"
  status=1
fi
# No line over 80 columns, which Debian's tools wrap or refuse (lintian warns).
long_lines=$(awk 'length($0) > 80 { print FNR ": " $0 }' "$out/changelog")
if [ -n "$long_lines" ]; then
  printf 'changelog lines over 80 columns (wrap them in CHANGELOG.md):\n%s\n' "$long_lines"
  status=1
fi
# Each entry newer than the one below it, as Debian wants, releases of the same day too.
stamps=$(dpkg-parsechangelog -l "$out/changelog" --format rfc822 --all | sed -n "s/^Timestamp: //p")
if [ "$stamps" != "$(printf '%s\n' "$stamps" | sort -rnu)" ]; then
  printf 'the changelog entries are not each newer than the next:\n%s\n' "$stamps"
  status=1
fi
recommends=$(dpkg-deb -f "$deb" Recommends)
case "$recommends" in bash-completion | "bash-completion, "*) ;; *) false ;; esac || {
  echo "the .deb recommends '$recommends', not bash-completion first (its completion needs it)"
  status=1
}
exit $status
