#!/bin/sh
# The README's alert rules, taken from the README itself so that they cannot drift, checked
# by promtool against recorded series. Exit 77 (skipped) without promtool.
set -eu
readme=$1
tests=$2
command -v promtool >/dev/null 2>&1 || { echo "SKIP: promtool is not installed (scripts/setup installs it)"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The indented block that starts with "groups:", without its indent.
awk '/^    groups:$/ { on = 1 } on && /^[^ ]/ { exit } on { sub(/^    /, ""); print }' "$readme" >"$work/rules.yml"
grep -q 'alert:' "$work/rules.yml" || { echo "no alert rules found in $readme"; exit 1; }
cp "$tests" "$work/tests.yml"
cd "$work"
promtool check rules rules.yml
promtool test rules tests.yml
