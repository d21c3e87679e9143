#!/usr/bin/env bash
# Builds the Debian package from the build tree with CPack into a temporary folder (not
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
debs=("$work"/*.deb)
[ ${#debs[@]} -eq 1 ] || { echo "FAIL: expected one .deb, found ${#debs[@]}" >&2; exit 1; }
"$source/packaging/check-package.sh" "${debs[0]}"
