#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A manual page formats without a single groff or man warning, carries the
# project version and the sections every page needs. The calculator's page
# documents every option and default of --help and every JSON key it prints;
# the window's names its position file and points to the calculator's page.
# Usage: manpage_test.sh MANPAGE.1 MANPAGE.1.gz FARROWICK_CALC VERSION
#   (the window's page is told apart by its name, Farrowick.1)
set -euo pipefail
page=$1 compressed=$2 calc=$3 version=$4
. "$(dirname "$0")/expected_files.sh"
export LC_ALL=C.UTF-8 MANWIDTH=80
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

warnings=$(groff -man -ww -z "$page" 2>&1) || fail "groff: $warnings"
[ -z "$warnings" ] || fail "groff warnings: $warnings"
# man-db reads the compressed page, as installed; it must be the same page.
text=$(man --warnings -l "$compressed" 2>"$work/warnings")
warnings=$(cat "$work/warnings")
[ -z "$warnings" ] || fail "man warnings: $warnings"
cmp -s <(gzip -dc "$compressed") "$page" || fail "$compressed is not $page"

grep -q "^Farrowick $version  " <<<"$text" || fail "footer without version $version: $(tail -n 1 <<<"$text")"
# A section's text, its lines joined, since words may be hyphenated across them.
section() { awk -v name="$1" '$0 == name {on = 1; next} /^[A-Z]/ {on = 0} on' <<<"$text"; }
joined() { section "$1" | tr -s ' \n' ' ' | sed 's/‐ //g'; }

for name in NAME SYNOPSIS DESCRIPTION "SEE ALSO"; do
  [ -n "$(section "$name")" ] || fail "no $name section"
done

if [ "$(basename "$page")" = Farrowick.1 ]; then
  grep -q '^ *Farrowick - ' <<<"$(joined NAME)" || fail "NAME does not start with Farrowick: $(joined NAME)"
  grep -q 'Farset\.ini in the current directory' <<<"$(joined DESCRIPTION)" ||
    fail "DESCRIPTION does not say Farset.ini is in the current directory"
  grep -qE '^ {7}\./Farset\.ini$' <<<"$(section FILES)" || fail "FILES has no paragraph for ./Farset.ini"
  grep -qF 'farrowick-calc(1)' <<<"$(joined "SEE ALSO")" || fail "SEE ALSO lacks farrowick-calc(1)"
  echo "manual page: 1 passed, 0 failed"
  exit 0
fi
grep -qF 'Farrowick(1)' <<<"$(joined "SEE ALSO")" || fail "SEE ALSO lacks Farrowick(1)"

options=$(section OPTIONS)
for option in $("$calc" --help | grep -o -- '--[a-z][a-z-]*' | sort -u); do
  grep -qE -- "^ {7}$option( |$)" <<<"$options" || fail "option $option has no paragraph under OPTIONS"
done
arguments=$(joined ARGUMENTS)
for default in $("$calc" --help | grep -o 'default [0-9][0-9.]*' | cut -d' ' -f2); do
  grep -qF "default $default." <<<"$arguments" || fail "default $default not under ARGUMENTS"
done
json=$(joined "JSON OUTPUT")
for key in $("$calc" --json | grep -o '"[A-Za-z0-9]*":' | tr -d '":'); do
  grep -qw -- "$key" <<<"$json" || fail "JSON key $key not under JSON OUTPUT"
done
echo "manual page: 1 passed, 0 failed"
