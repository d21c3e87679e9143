#!/usr/bin/env bash
# Checks the two built Debian packages: the files each installs, the Depends that
# dpkg-shlibdeps found (the logger's without any window-system library), their control
# scripts, and lintian (no error or warning). Usage: check-package.sh LOGGER-DEB DESKTOP-DEB
set -euo pipefail
logger=$1
desktop=$2
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

files_of() { dpkg-deb -c "$1" | awk '{print $NF}' | sed 's|^\./|/|'; }
has_files() {
    local deb=$1
    shift
    local files
    files=$(files_of "$deb")
    for path in "$@"; do
        grep -qxF "$path" <<<"$files" || fail "$(basename "$deb") lacks $path"
    done
}

[ "$(dpkg-deb -f "$logger" Package)" = velkor-suite-logger ] || fail "$logger is not velkor-suite-logger"
[ "$(dpkg-deb -f "$desktop" Package)" = velkor-suite ] || fail "$desktop is not velkor-suite"

has_files "$logger" /usr/bin/Cardwyn /usr/bin/Tessmoor /usr/bin/rxgen '/usr/lib/systemd/system/cardwyn@.service' \
    /usr/lib/modules-load.d/velkor-suite-logger.conf \
    /usr/share/man/man1/Cardwyn.1.gz /usr/share/man/man1/Tessmoor.1.gz /usr/share/man/man1/rxgen.1.gz \
    /usr/share/doc/velkor-suite-logger/copyright /usr/share/doc/velkor-suite-logger/changelog.gz
has_files "$desktop" /usr/bin/Corvaine /usr/share/applications/cardwyn.desktop /usr/share/applications/tessmoor.desktop \
    /usr/share/applications/corvaine.desktop /usr/share/icons/hicolor/48x48/apps/cardwyn.png \
    /usr/share/icons/hicolor/256x256/apps/tessmoor.png /usr/share/icons/hicolor/16x16/apps/corvaine.png \
    /usr/share/velkor-suite/VELKORTX90L5B.txt /usr/share/man/man1/Corvaine.1.gz \
    /usr/share/doc/velkor-suite/copyright /usr/share/doc/velkor-suite/changelog.gz
for module in cardwyn/CardwynWindow tessmoor/TessmoorWindow corvaine/CorvaineWindow; do
    grep -qE "^/usr/lib/([^/]+/)?velkor-suite/$module\\.so\$" <<<"$(files_of "$desktop")" ||
        fail "velkor-suite lacks the window module $module.so"
done
# Each file in one package only; nothing from the build tree or the tests rides along.
dupes=$(sort <(files_of "$logger" | grep -v '/$') <(files_of "$desktop" | grep -v '/$') | uniq -d)
[ -z "$dupes" ] || fail "files in both packages: $dupes"
if cat <(files_of "$logger") <(files_of "$desktop") | grep -E '/(tst_|bench_)|/appicons$|\.a$|/include/'; then
    fail "the packages hold build or test files (above)"
fi

logger_depends=$(dpkg-deb -f "$logger" Depends)
# The status page is served by the monitor's own gate and server on Qt Network.
for lib in libqt6core6 libqt6serialport6 libqt6network6 libc6; do
    grep -q "\b$lib\b" <<<"$logger_depends" || fail "the logger's Depends lack $lib: $logger_depends"
done
if grep -qE 'libqt6(gui|widgets|printsupport|opengl)|qcustomplot|libgl|libx11|libxcb' <<<"$logger_depends"; then
    fail "the logger depends on a window-system library: $logger_depends"
fi
desktop_depends=$(dpkg-deb -f "$desktop" Depends)
for lib in "velkor-suite-logger (= $(dpkg-deb -f "$logger" Version))" libqt6gui6 libqt6widgets6 libqcustomplot2.1-qt6; do
    grep -qF "$lib" <<<"$desktop_depends" || fail "the desktop's Depends lack $lib: $desktop_depends"
done
for deb in "$logger" "$desktop"; do
    for field in Package Version Architecture Maintainer Description; do
        [ -n "$(dpkg-deb -f "$deb" "$field")" ] || fail "the control field $field of $(basename "$deb") is empty"
    done
done

# Both packages are of one architecture, which their programs are built for.
deb_arch=$(dpkg-deb -f "$logger" Architecture)
[ "$(dpkg-deb -f "$desktop" Architecture)" = "$deb_arch" ] ||
    fail "the packages' architectures differ: $deb_arch and $(dpkg-deb -f "$desktop" Architecture)"
case $deb_arch in
amd64) machine='x86-64' ;;
arm64) machine='ARM aarch64' ;;
*) machine='' ;;
esac

# The unit and the menu entries name the installed program paths; the control scripts stop
# and disable the service on removal.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
dpkg-deb -x "$logger" "$work/logger"
dpkg-deb -x "$desktop" "$work/desktop"
for program in logger/usr/bin/Cardwyn logger/usr/bin/rxgen desktop/usr/bin/Corvaine; do
    [ -z "$machine" ] || file -b "$work/$program" | grep -q "ELF 64-bit LSB .*, $machine," ||
        fail "$program is not a $deb_arch program: $(file -b "$work/$program")"
done
grep -q '^ExecStart=/usr/bin/Cardwyn --headless ' "$work/logger/usr/lib/systemd/system/cardwyn@.service" ||
    fail "the unit does not start /usr/bin/Cardwyn"
grep -qF 'Exec=Corvaine --replay "/usr/share/velkor-suite/VELKORTX90L5B.txt"' \
    "$work/desktop/usr/share/applications/corvaine.desktop" || fail "corvaine.desktop does not replay the installed sample"
dpkg-deb -e "$logger" "$work/control"
for script in postinst prerm postrm; do
    [ -x "$work/control/$script" ] || fail "the logger package has no $script"
done
grep -q 'deb-systemd-invoke stop' "$work/control/prerm" || fail "prerm does not stop running instances"
grep -q 'deb-systemd-helper purge' "$work/control/postrm" || fail "postrm does not remove the enable links"
grep -q 'deb-systemd-invoke try-restart' "$work/control/postinst" || fail "postinst does not restart instances on upgrade"
for script in postrm postinst; do
    grep -q '/var/lib/velkor-suite-logger/enabled-instances' "$work/control/$script" ||
        fail "$script does not keep the enabled instances for a re-install"
done

# lintian: no error and no warning (information tags are left, see the README).
if command -v lintian >/dev/null; then
    tags=$(lintian --fail-on none "$logger" "$desktop" 2>&1 |
        grep -E '^[EW]: ' || true)
    [ -z "$tags" ] || fail "lintian: $tags"
else
    fail "lintian is not installed (scripts/setup installs it)"
fi

[ "$failures" -eq 0 ] || { echo "$failures package check(s) failed" >&2; exit 1; }
echo "packages $(basename "$logger") and $(basename "$desktop"): files, Depends, control scripts and lintian as expected"
echo "  logger Depends: $logger_depends"
echo "  desktop Depends: $desktop_depends"
