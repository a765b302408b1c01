#!/usr/bin/env bash
# Builds the Debian package from the build folder, checks that it holds the programs and the
# desktop integration files, validates the desktop entry and the metainfo where the validators
# are installed, and runs lintian on the package: any error or warning fails the test.
set -euo pipefail
build="$1"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

(cd "$build" && cpack -G DEB -B "$scratch/out" >/dev/null)
deb="$(ls "$scratch"/out/*.deb)"
dbgsym="$(ls "$scratch"/out/*-dbgsym*.ddeb 2>/dev/null || true)"
dpkg-deb -x "$deb" "$scratch/root"
depends="$(dpkg-deb -f "$deb" Depends)"

status=0
for f in usr/bin/zelvo40dx usr/bin/zelvo40dx-cli \
         usr/share/applications/org.zelvo.zelvo40dx.desktop \
         usr/share/metainfo/org.zelvo.zelvo40dx.metainfo.xml \
         usr/share/icons/hicolor/scalable/apps/zelvo40dx.svg \
         usr/lib/udev/rules.d/70-zelvo40dx.rules \
         usr/share/man/man1/zelvo40dx-cli.1.gz usr/share/man/man1/zelvo40dx.1.gz \
         usr/share/bash-completion/completions/zelvo40dx-cli; do
  if [ ! -e "$scratch/root/$f" ]; then
    echo "missing from the package: $f"
    status=1
  fi
done
# The printing library, in the program's private folder under usr/lib.
find "$scratch/root/usr/lib" -path '*/zelvo40dx/libzelvo40dx-printing.so' | grep -q . ||
  { echo "missing from the package: the printing library"; status=1; }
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
# The manual pages render as `man` shows them, without warnings.
for page in zelvo40dx-cli zelvo40dx; do
  rendered="$(MANPATH="$scratch/root/usr/share/man" MANWIDTH=100 man --warnings "$page" 2>"$scratch/man.err")" ||
    { echo "man $page fails"; status=1; }
  case "$rendered" in
    *"$page - "*) ;;
    *) echo "man $page does not show its name line"; status=1 ;;
  esac
  if [ -s "$scratch/man.err" ]; then echo "man $page warns:"; cat "$scratch/man.err"; status=1; fi
done
# The completion, loaded as bash-completion loads it, offers the tool's commands.
completion="$scratch/root/usr/share/bash-completion/completions/zelvo40dx-cli"
if [ -e /usr/share/bash-completion/bash_completion ] && [ -e "$completion" ]; then
  offered="$(bash -c '
    source /usr/share/bash-completion/bash_completion
    source "$1"
    COMP_WORDS=(zelvo40dx-cli ""); COMP_CWORD=1; COMP_LINE="zelvo40dx-cli "; COMP_POINT=14
    "$(complete -p zelvo40dx-cli | sed "s/.*-F \([^ ]*\) .*/\1/")"
    echo "${COMPREPLY[*]}"' bash "$completion")"
  for command in check-id list convert register devices device building; do
    case " $offered " in
      *" $command "*) ;;
      *) echo "completion does not offer $command: $offered"; status=1 ;;
    esac
  done
fi
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$scratch/root/usr/share/applications/org.zelvo.zelvo40dx.desktop" || status=1
fi
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net --pedantic \
    "$scratch/root/usr/share/metainfo/org.zelvo.zelvo40dx.metainfo.xml" || status=1
fi
# The programs are stripped, their debug symbols in the -dbgsym package.
for f in usr/bin/zelvo40dx usr/bin/zelvo40dx-cli; do
  if [ -e "$scratch/root/$f" ] && file "$scratch/root/$f" | grep -q "not stripped"; then
    echo "not stripped: $f"; status=1
  fi
done
if [ -z "$dbgsym" ]; then
  echo "no -dbgsym package beside the package"; status=1
else
  dpkg-deb -x "$dbgsym" "$scratch/dbgsym"
  find "$scratch/dbgsym/usr/lib/debug/.build-id" -name '*.debug' | grep -q . ||
    { echo "the -dbgsym package holds no debug symbols"; status=1; }
fi
# One version everywhere: the package (with its Debian revision), the metainfo's release and
# the tool's --version.
version="$(dpkg-deb -f "$deb" Version)"
cli_version="$("$scratch/root/usr/bin/zelvo40dx-cli" --version 2>/dev/null || true)"
[ "zelvo40dx-cli ${version%-*}" = "$cli_version" ] ||
  { echo "package version $version, tool: $cli_version"; status=1; }
grep -q "<release version=\"${version%-*}\"" \
  "$scratch/root/usr/share/metainfo/org.zelvo.zelvo40dx.metainfo.xml" ||
  { echo "the metainfo's release is not ${version%-*}"; status=1; }
# lintian, installed when missing where the test may install packages.
if ! command -v lintian >/dev/null && [ "$(id -u)" -eq 0 ] && command -v apt-get >/dev/null; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq lintian >/dev/null 2>&1 || true
fi
if ! command -v lintian >/dev/null; then
  echo "lintian is missing (scripts/setup installs it)"; status=1
else
  # Every tag of the package shows; errors and warnings fail. Each of the package's overrides
  # (contrib/debian/lintian-overrides) says why above it.
  if ! lintian --fail-on error,warning --tag-display-limit 0 "$deb" 2>"$scratch/lintian.err"; then
    echo "lintian fails the package"; status=1
  fi
  grep -v "running with root privileges" "$scratch/lintian.err" || true
fi
exit $status
