#!/usr/bin/env bash
# scripts/check-format on files of a temporary folder with the repository's .clang-format:
# silent with status 0 for formatted files, lists an unformatted one with status 1, and
# changes no file. Usage: check-format-script.sh SOURCE-DIR
set -euo pipefail
source=$1
command -v clang-format >/dev/null || { echo "SKIP: clang-format is not installed"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$source/.clang-format" "$work/"
printf 'int twice(int x) {\n    return 2 * x;\n}\n' >"$work/good.cpp"
printf 'int  twice( int x ){return 2*x;}\n' >"$work/bad.cpp"
cp "$work/bad.cpp" "$work/bad.before"

out=$("$source/scripts/check-format" "$work/good.cpp" 2>&1) || { echo "FAIL: a formatted file was refused: $out" >&2; exit 1; }
[ -z "$out" ] || { echo "FAIL: a formatted file gave output: $out" >&2; exit 1; }

set +e
out=$(cd "$work" && "$source/scripts/check-format" good.cpp bad.cpp 2>/dev/null)
status=$?
set -e
[ $status -eq 1 ] || { echo "FAIL: status $status for an unformatted file" >&2; exit 1; }
[ "$out" = "$work/bad.cpp" ] || { echo "FAIL: listed '$out' instead of only bad.cpp" >&2; exit 1; }
cmp -s "$work/bad.cpp" "$work/bad.before" || { echo "FAIL: the check changed bad.cpp" >&2; exit 1; }
echo "check-format: silent on formatted files, lists the unformatted one, changes nothing"
