#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks the tree: the programs, the menu
# entries (valid per desktop-file-validate, each naming an installed program and icon), the
# icons, the sample capture and the service unit. Usage: check-install.sh BUILD-DIR
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

cmake --install "$build" --prefix "$prefix" >/dev/null

for program in Cardwyn Tessmoor Corvaine rxgen; do
    [ -x "$prefix/bin/$program" ] || fail "bin/$program is missing or not executable"
done
# The installed programs run from their new place (no build-tree paths needed).
"$prefix/bin/Cardwyn" --version | grep -q '^Cardwyn ' || fail "installed Cardwyn --version"
"$prefix/bin/rxgen" --help >/dev/null || fail "installed rxgen --help"
# Tessmoor's window lives in a module beside the program's install folder: the installed
# program must find it and draw a day.
day=$prefix/2016-03-07_rx_data.txt
"$prefix/bin/rxgen" --start 2016-03-07T12:00:00 --duration 10m --out "$day" >/dev/null 2>&1 ||
    fail "installed rxgen could not write a day log"
QT_QPA_PLATFORM=offscreen "$prefix/bin/Tessmoor" --png "$prefix/day.png" "$day" >/dev/null 2>&1 ||
    fail "installed Tessmoor --png failed (its window module not found?)"
[ -s "$prefix/day.png" ] || fail "installed Tessmoor --png wrote no picture"

sample=$prefix/share/velkor-suite/VELKORTX90L5B.txt
[ -s "$sample" ] || fail "the sample capture is missing"
grep -q '^UTC' "$sample" || fail "the sample capture holds no UTC line"

for name in cardwyn tessmoor corvaine; do
    desktop=$prefix/share/applications/$name.desktop
    if [ ! -f "$desktop" ]; then
        fail "share/applications/$name.desktop is missing"
        continue
    fi
    if command -v desktop-file-validate >/dev/null; then
        out=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate $name.desktop: $out"
        [ -z "$out" ] || fail "desktop-file-validate $name.desktop says: $out"
    else
        fail "desktop-file-validate is not installed (scripts/setup installs it)"
    fi
    exec_line=$(sed -n 's/^Exec=//p' "$desktop")
    program=${exec_line%% *}
    [ -x "$prefix/bin/$program" ] || fail "$name.desktop runs '$program', which is not installed"
    icon=$(sed -n 's/^Icon=//p' "$desktop")
    [ "$icon" = "$name" ] || fail "$name.desktop names icon '$icon'"
    for size in 16 24 32 48 64 128 256; do
        png=$prefix/share/icons/hicolor/${size}x${size}/apps/$icon.png
        if [ ! -f "$png" ]; then
            fail "icon $png is missing"
        elif ! file -b "$png" | grep -q "PNG image data, $size x $size"; then
            fail "icon $png is not a $size x $size PNG: $(file -b "$png")"
        fi
    done
done
# The menu's emulator replays the installed sample, wherever the prefix is.
grep -qF "Exec=Corvaine --replay \"$sample\"" "$prefix/share/applications/corvaine.desktop" ||
    fail "corvaine.desktop does not replay $sample"

unit=$prefix/lib/systemd/system/cardwyn@.service
if [ ! -f "$unit" ]; then
    fail "lib/systemd/system/cardwyn@.service is missing"
else
    grep -qxF "ExecStart=$prefix/bin/Cardwyn --headless --port /dev/%I --log-dir %S/cardwyn/%i \$CARDWYN_OPTIONS" "$unit" ||
        fail "the unit does not start the installed Cardwyn: $(grep ^ExecStart "$unit")"
    for line in StateDirectory=cardwyn/%i DynamicUser=yes SupplementaryGroups=dialout Restart=on-failure \
        KillSignal=SIGTERM WantedBy=multi-user.target; do
        grep -qxF "$line" "$unit" || fail "the unit lacks $line"
    done
fi

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed" >&2; exit 1; }
echo "install tree under a temporary prefix: all checks passed"
