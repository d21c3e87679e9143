#!/usr/bin/env bash
# Builds the two Debian packages from the build tree with CPack into a temporary folder (not
# dist/) and checks it as scripts/package does. Exits 77 (skipped) without dpkg-shlibdeps.
# Usage: check-package-build.sh BUILD-DIR SOURCE-DIR
set -euo pipefail
build=$1
source=$2
command -v dpkg-shlibdeps >/dev/null || { echo "SKIP: dpkg-shlibdeps is not installed (package dpkg-dev)"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$build" && cpack -G DEB -B "$work" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log" >&2; exit 1; }
shopt -s nullglob
loggers=("$work"/velkor-suite-logger_*.deb)
desktops=("$work"/velkor-suite_*.deb)
[ ${#loggers[@]} -eq 1 ] && [ ${#desktops[@]} -eq 1 ] ||
    { echo "FAIL: expected the logger and the desktop package, found: $(ls "$work")" >&2; exit 1; }
"$source/packaging/check-package.sh" "${loggers[0]}" "${desktops[0]}"
