#!/bin/sh
# Every parameterised test names its cases: a case shown only by its index ("…/3") changes name
# when the cases change and says nothing when it fails.
# Usage: check_test_names.sh TEST_PROGRAM...
set -u
found=$(mktemp)
trap 'rm -f "$found"' EXIT
for program in "$@"; do
    "$program" --gtest_list_tests | awk -v program="$(basename "$program")" '
        /^[^ ]/ { suite = $1; next }
        /GetParam\(\)/ {
            n = split($1, part, "/")
            if (part[n] ~ /^[0-9]+$/) print program ": " suite $1 " is named by its index only"
        }' >> "$found"
done
cat "$found"
[ ! -s "$found" ]
