#!/usr/bin/env bash
# Builds the Debian package from the build folder, checks that it holds the programs and the
# desktop integration files, and validates the desktop entry and the metainfo where the
# validators are installed.
set -euo pipefail
build="$1"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

(cd "$build" && cpack -G DEB -B "$scratch/out" >/dev/null)
deb="$(ls "$scratch"/out/*.deb)"
dpkg-deb -x "$deb" "$scratch/root"
depends="$(dpkg-deb -f "$deb" Depends)"

status=0
for f in usr/bin/zelvo40dx usr/bin/zelvo40dx-cli \
         usr/share/applications/org.zelvo.zelvo40dx.desktop \
         usr/share/metainfo/org.zelvo.zelvo40dx.metainfo.xml \
         usr/share/icons/hicolor/scalable/apps/zelvo40dx.svg \
         usr/lib/udev/rules.d/70-zelvo40dx.rules; do
  if [ ! -e "$scratch/root/$f" ]; then
    echo "missing from the package: $f"
    status=1
  fi
done
for lib in libqt6widgets6 libqt6printsupport6 libqt6svg6 libusb-1.0-0 qt6-qpa-plugins; do
  case "$depends" in
    *"$lib"*) ;;
    *) echo "package does not depend on $lib: $depends"; status=1 ;;
  esac
done
# Every declared dependency must be a package this system knows.
for dep in $(echo "$depends" | tr ',' '\n' | sed 's/(.*)//; s/ //g'); do
  apt-cache show "$dep" >/dev/null 2>&1 || { echo "unknown package in Depends: $dep"; status=1; }
done
rule="$scratch/root/usr/lib/udev/rules.d/70-zelvo40dx.rules"
if [ -e "$rule" ]; then
  grep -q 'TAG+="uaccess"' "$rule" || { echo "udev rule lacks uaccess"; status=1; }
  if grep -qE 'MODE="?0?6[0-9]6' "$rule"; then echo "udev rule is world-writable"; status=1; fi
fi
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$scratch/root/usr/share/applications/org.zelvo.zelvo40dx.desktop" || status=1
fi
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net --pedantic \
    "$scratch/root/usr/share/metainfo/org.zelvo.zelvo40dx.metainfo.xml" || status=1
fi
exit $status
