# Rewrites CHANGELOG.md as a Debian changelog, the form Debian reads a native package's
# changelog.gz in: each "## VERSION - YYYY-MM-DD" section with its "- " items becomes an entry.
# "## Unreleased" stays out until it gets its version.
#   awk -v package=sngcut -v maintainer="Name <address>" -f debian_changelog.awk CHANGELOG.md

# The day of the week, 0 for Sunday, by Sakamoto's method.
function weekday(y, m, d,    offsets) {
  split("0 3 2 5 0 3 5 1 4 6 2 4", offsets, " ")
  if (m < 3) y--
  return (y + int(y / 4) - int(y / 100) + int(y / 400) + offsets[m] + d) % 7
}

# "2026-12-20" as Debian's changelog dates it: "Sun, 20 Dec 2026 12:00:00 +0000", less
# `earlier` minutes.
function debian_date(iso, earlier,    part, days, months, minute) {
  split(iso, part, "-")
  split("Sun Mon Tue Wed Thu Fri Sat", days, " ")
  split("Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec", months, " ")
  minute = 12 * 60 - earlier
  return sprintf("%s, %02d %s %04d %02d:%02d:00 +0000", days[weekday(part[1] + 0, part[2] + 0,
    part[3] + 0) + 1], part[3], months[part[2] + 0], part[1], int(minute / 60), minute % 60)
}

function end_entry() {
  if (version != "") printf "\n -- %s  %s\n", maintainer, date
  version = ""
}

/^## / {
  end_entry()
  if ($2 == "Unreleased") next
  if ($3 != "-" || $4 !~ /^[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]$/) {
    printf "CHANGELOG.md:%d: not \"## VERSION - YYYY-MM-DD\": %s\n", NR, $0 > "/dev/stderr"
    failed = 1
    exit
  }
  version = $2
  # Debian wants each entry newer than the one below it: releases of one day, newest first, are
  # a minute apart from noon back.
  same_day = $4 == last_day ? same_day + 1 : 0
  last_day = $4
  date = debian_date($4, same_day)
  printf "%s%s (%s) unstable; urgency=medium\n\n", entries++ ? "\n" : "", package, version
  next
}
version != "" && /^- / { print "  * " substr($0, 3); next }
version != "" && /^  [^ ]/ { print "  " $0; next }

END {
  if (failed) exit 1
  end_entry()
}
