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

# Cardwyn's window is a module too: the installed program finds it and opens its window
# (ended by the SIGTERM of timeout, on which it writes its day log).
config=$(mktemp -d)
status=0
out=$(cd "$config" && XDG_CONFIG_HOME=$config QT_QPA_PLATFORM=offscreen \
    timeout -s TERM 3 "$prefix/bin/Cardwyn" --port "$config/no-such-port" --log-dir "$config" 2>&1) || status=$?
# 124: still running when timeout ended it.
[ "$status" -eq 124 ] || fail "installed Cardwyn's window did not run (status $status): $out"
# Corvaine's window is a module as well: found by the installed program, which replays the
# installed sample until timeout's SIGTERM closes it as Close would.
status=0
out=$(cd "$config" && XDG_CONFIG_HOME=$config QT_QPA_PLATFORM=offscreen \
    timeout -s TERM 3 "$prefix/bin/Corvaine" --port "$config/no-such-port" \
    --replay "$prefix/share/velkor-suite/VELKORTX90L5B.txt" 2>&1) || status=$?
[ "$status" -eq 124 ] || fail "installed Corvaine's window did not run (status $status): $out"
rm -rf "$config"
# The headless logger, the headless replay and the command-line analysis need no window system.
for program in Cardwyn Tessmoor Corvaine; do
    if readelf -d "$prefix/bin/$program" | grep NEEDED | grep -E 'libQt6(Gui|Widgets|PrintSupport)|qcustomplot'; then
        fail "$program links a window-system library (above)"
    fi
done
# A usage error is exit status 2, which the unit does not retry.
status=0
"$prefix/bin/Cardwyn" --headless --serve >/dev/null 2>&1 || status=$?
[ "$status" -eq 2 ] || fail "a usage error gave exit status $status, not 2"

# Each manual page has the sections a user looks for, and its options as --help gives them.
if command -v help2man >/dev/null; then
    for program in Cardwyn Tessmoor Corvaine rxgen; do
        page=$prefix/share/man/man1/$program.1.gz
        if [ ! -f "$page" ]; then
            fail "share/man/man1/$program.1.gz is missing"
            continue
        fi
        for section in FILES '"EXIT STATUS"' EXAMPLES '"SEE ALSO"'; do
            zcat "$page" | grep -qx ".SH $section" || fail "$program.1 has no section $section"
        done
        zcat "$page" | grep -qF '\fB\-v\fR, \fB\-\-version\fR' ||
            fail "$program.1 does not give -v, --version"
    done
    zcat "$prefix/share/man/man1/Tessmoor.1.gz" | grep -q 'unreadable_time_lines,invalid_dates,unreadable_pdop' ||
        fail "Tessmoor.1 does not give the --days header as --days prints it"
fi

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
    grep -qxF "ExecStart=$prefix/bin/Cardwyn --headless --port /dev/%I --log-dir %S/cardwyn/%i \$CARDWYN_DEFAULT_OPTIONS \$CARDWYN_OPTIONS" "$unit" ||
        fail "the unit does not start the installed Cardwyn: $(grep ^ExecStart "$unit")"
    # A usage error (exit 2) is not retried; the instance's options come after the defaults.
    for line in StateDirectory=cardwyn/%i DynamicUser=yes SupplementaryGroups=dialout Restart=on-failure \
        'RestartPreventExitStatus=2 3' 'Environment=CARDWYN_DEFAULT_OPTIONS= CARDWYN_OPTIONS=' \
        EnvironmentFile=-/etc/default/cardwyn KillSignal=SIGTERM WantedBy=multi-user.target; do
        grep -qxF "$line" "$unit" || fail "the unit lacks $line"
    done
    # The start-up check for a CARDWYN_OPTIONS line in /etc/default/cardwyn, run as the unit
    # runs it on files of each kind; the fix it prints must silence it and keep the options.
    pre=$(sed -n "s|^ExecStartPre=-/bin/sh -c '\(.*\)'\$|\1|p" "$unit")
    if [ -z "$pre" ]; then
        fail "the unit has no start-up check of /etc/default/cardwyn"
    else
        defaults=$prefix/default-cardwyn
        check_defaults() { sh -c "${pre//\/etc\/default\/cardwyn/$defaults}" 2>&1; }
        while IFS='|' read -r content warns; do
            rm -f "$defaults"
            [ "$content" = "<none>" ] || printf '%s\n' "$content" >"$defaults"
            out=$(check_defaults) || fail "the start-up check failed on '$content': $out"
            if [ "$warns" = yes ]; then
                grep -q "^<4>$defaults sets CARDWYN_OPTIONS, " <<<"$out" || fail "no warning for '$content': $out"
                fix=$(sed -n 's/.*rename it: sudo //p' <<<"$out")
                $fix || fail "the fix '$fix' failed"
                grep -qxF "CARDWYN_DEFAULT_${content#CARDWYN_}" "$defaults" || fail "the fix left: $(cat "$defaults")"
                out=$(check_defaults)
            fi
            [ -z "$out" ] || fail "the start-up check says on '$content' (or after its fix): $out"
        done <<'CASES'
CARDWYN_OPTIONS=--serve 0.0.0.0:4001|yes
CARDWYN_OPTIONS=|yes
CARDWYN_DEFAULT_OPTIONS=--http 9120|no
# CARDWYN_OPTIONS=--serve 4001|no
<none>|no
CASES
    fi
fi
modules=$prefix/lib/modules-load.d/velkor-suite-logger.conf
for module in usbserial cdc_acm; do
    grep -qx "$module" "$modules" 2>/dev/null || fail "$modules does not load $module"
done

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed" >&2; exit 1; }
echo "install tree under a temporary prefix: all checks passed"
