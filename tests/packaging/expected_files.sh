# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the packaging tests. expected_files WITH_GUI prints, sorted and
# relative to the prefix, every file the install rules must deliver.
expected_files() {
  local app_id=io.github.farrowick.Farrowick
  {
    echo bin/farrowick-calc
    echo share/doc/farrowick/changelog.gz
    echo share/doc/farrowick/copyright
    echo share/man/man1/farrowick-calc.1.gz
    if [ "$1" = ON ]; then
      echo bin/Farrowick
      echo "share/applications/$app_id.desktop"
      echo "share/icons/hicolor/32x32/apps/$app_id.png"
      echo "share/icons/hicolor/scalable/apps/$app_id.svg"
      echo "share/metainfo/$app_id.metainfo.xml"
      echo share/man/man1/Farrowick.1.gz
    fi
  } | LC_ALL=C sort
}

fail() { echo "FAIL: $*" >&2; exit 1; }
