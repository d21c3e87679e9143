#!/usr/bin/env bash
# systemd-analyze verify on an instance of the installed cardwyn@.service (its ExecStart
# names the installed program, which verify requires to exist), and its exposure level. Exits 77 (skipped) where
# systemd-analyze is missing or cannot verify even a trivial unit, as in some containers.
# Usage: check-unit.sh BUILD-DIR
set -euo pipefail
build=$1
command -v systemd-analyze >/dev/null || { echo "SKIP: systemd-analyze is not installed"; exit 77; }
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

mkdir -p "$prefix/probe"
printf '[Service]\nExecStart=/bin/true\n' >"$prefix/probe/probe.service"
if ! systemd-analyze verify --man=no "$prefix/probe/probe.service" >/dev/null 2>&1; then
    echo "SKIP: systemd-analyze cannot verify units here"
    exit 77
fi

cmake --install "$build" --prefix "$prefix" >/dev/null
units=$prefix/lib/systemd/system
# Any message about our unit is a fault, warnings (an ignored key or value) included.
out=$(cd "$units" && systemd-analyze verify --man=no ./cardwyn@ttyUSB0.service 2>&1) || {
    echo "FAIL: systemd-analyze verify: $out" >&2
    exit 1
}
if echo "$out" | grep -q 'cardwyn@'; then
    echo "FAIL: systemd-analyze verify warns: $out" >&2
    exit 1
fi
# Hardened: an exposure of 3.0 or less (systemd-analyze counts it in tenths).
if ! report=$(cd "$units" && systemd-analyze security --offline=yes --threshold=30 ./cardwyn@ttyUSB0.service 2>&1); then
    echo "FAIL: systemd-analyze security: exposure above 3.0: $(tail -1 <<<"$report")" >&2
    exit 1
fi
echo "systemd-analyze verify accepts cardwyn@ttyUSB0.service; $(tail -1 <<<"$report")"
