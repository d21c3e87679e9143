#!/usr/bin/env bash
# Checks a built Debian package: the files it installs, the Depends that dpkg-shlibdeps
# found (the Qt 6 runtime libraries), and its control scripts. Usage: check-package.sh DEB
set -euo pipefail
deb=$1
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

files=$(dpkg-deb -c "$deb" | awk '{print $NF}' | sed 's|^\./|/|')
for path in /usr/bin/Cardwyn /usr/bin/Tessmoor /usr/bin/Corvaine /usr/bin/rxgen \
    /usr/share/applications/cardwyn.desktop /usr/share/applications/tessmoor.desktop \
    /usr/share/applications/corvaine.desktop /usr/share/icons/hicolor/48x48/apps/cardwyn.png \
    /usr/share/icons/hicolor/256x256/apps/tessmoor.png /usr/share/icons/hicolor/16x16/apps/corvaine.png \
    /usr/share/velkor-suite/VELKORTX90L5B.txt '/usr/lib/systemd/system/cardwyn@.service'; do
    grep -qxF "$path" <<<"$files" || fail "the package lacks $path"
done
grep -qE '^/usr/lib/([^/]+/)?tessmoor/TessmoorWindow\.so$' <<<"$files" || fail "the package lacks Tessmoor's window module"
# Nothing from the build tree or the tests rides along.
if grep -E '/(tst_|bench_)|/appicons$|\.a$|/include/' <<<"$files"; then
    fail "the package holds build or test files (above)"
fi

depends=$(dpkg-deb -f "$deb" Depends)
for lib in libqt6core6 libqt6gui6 libqt6widgets6 libqt6serialport6 libqt6network6 libqcustomplot2.1-qt6 libc6; do
    grep -q "\b$lib\b" <<<"$depends" || fail "Depends lacks $lib: $depends"
done
for field in Package Version Architecture Maintainer Description; do
    [ -n "$(dpkg-deb -f "$deb" "$field")" ] || fail "the control field $field is empty"
done

# The unit and the menu entries name the installed program paths.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
dpkg-deb -x "$deb" "$work"
grep -q '^ExecStart=/usr/bin/Cardwyn --headless ' "$work/usr/lib/systemd/system/cardwyn@.service" ||
    fail "the unit does not start /usr/bin/Cardwyn"
grep -qF 'Exec=Corvaine --replay "/usr/share/velkor-suite/VELKORTX90L5B.txt"' \
    "$work/usr/share/applications/corvaine.desktop" || fail "corvaine.desktop does not replay the installed sample"
dpkg-deb -e "$deb" "$work/DEBIAN"
[ -x "$work/DEBIAN/postinst" ] || fail "the package has no postinst"

[ "$failures" -eq 0 ] || { echo "$failures package check(s) failed" >&2; exit 1; }
echo "package $deb: files, Depends ($depends) and control scripts as expected"
