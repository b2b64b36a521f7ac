#!/usr/bin/env bash
# Builds the release tree, makes the Debian package, installs it with apt and
# checks what the installed files do; the package is removed again at the end,
# whether the checks pass or not. Runs as root on Debian 12; too slow for
# ctest, so it is run by hand before a release. JOBS=N builds with N jobs (1).
set -euo pipefail
cd "$(dirname "$0")/../.."

if [ "$(id -u)" -ne 0 ]; then
  echo "check-deb.sh: run as root: it installs and removes the package" >&2
  exit 2
fi
if dpkg-query -W -f='${Status}' quillstone 2>/dev/null | grep -q "install ok installed"; then
  echo "check-deb.sh: quillstone is already installed; remove it first" >&2
  exit 2
fi

step() { printf '\n== %s\n' "$*"; }
fail() { echo "FAIL: $*" >&2; exit 1; }

build=build/release
version=$(sed -n 's/^project(Quillstone VERSION \([^ ]*\) .*/\1/p' CMakeLists.txt)
[ -n "$version" ] || fail "no project version in CMakeLists.txt"
deb=quillstone_${version}_$(dpkg --print-architecture).deb

step "build $build"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DQS_BUILD_BENCH=OFF -DQS_BUILD_UI=ON >/dev/null
log=$build/check-deb-build.log
cmake --build "$build" -j"${JOBS:-1}" >"$log" 2>&1 || { tail -n 40 "$log"; fail "the build failed (all of it in $log)"; }
echo "built (the build's output in $log)"

step "cpack -G DEB"
rm -f "$build"/quillstone_*.deb
(cd "$build" && cpack -G DEB)
[ -f "$build/$deb" ] || fail "cpack made no $deb"
dpkg-deb --field "$build/$deb" Package Version Section Maintainer Depends

step "apt-get install ./$deb"
trap 'step "apt-get remove quillstone"; apt-get remove -y -qq quillstone' EXIT
(cd "$build" && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "./$deb")

step "checks"
[ "$(command -v quillstone-cli)" = /usr/bin/quillstone-cli ] || fail "quillstone-cli is not /usr/bin/quillstone-cli"
line=$(/usr/bin/quillstone-cli --version)
[ "$line" = "quillstone-cli $version" ] || fail "--version printed '$line'"
echo "ok  /usr/bin/quillstone-cli --version: $line"
/usr/bin/quillstone-cli --help >/dev/null || fail "--help did not exit 0"
echo "ok  /usr/bin/quillstone-cli --help exits 0"

page=$(man -w quillstone-cli) || fail "man -w finds no quillstone-cli page (a dpkg path-exclude for /usr/share/man?)"
[ "$page" = /usr/share/man/man1/quillstone-cli.1.gz ] || fail "man -w found $page"
warnings=$(MANWIDTH=80 man --warnings quillstone-cli 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "man quillstone-cli warns: $warnings"
echo "ok  man -w quillstone-cli: $page, renders without warnings"

for file in /usr/share/applications/quillstone.desktop /usr/share/icons/hicolor/scalable/apps/quillstone.svg; do
  [ -f "$file" ] || fail "$file is missing"
  echo "ok  $file"
done
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate /usr/share/applications/quillstone.desktop || fail "the desktop entry does not validate"
  echo "ok  desktop-file-validate"
fi

missing=$(ldd /usr/bin/quillstone /usr/bin/quillstone-cli | grep 'not found' || true)
[ -z "$missing" ] || fail "libraries not found: $missing"
# The window runs until timeout kills it (status 124); any other status means
# it did not start or ended by itself.
status=0
(cd / && QT_QPA_PLATFORM=offscreen timeout 5 /usr/bin/quillstone) || status=$?
[ "$status" -eq 124 ] || fail "the installed window ended with status $status instead of running"
echo "ok  QT_QPA_PLATFORM=offscreen /usr/bin/quillstone ran until stopped (status 124)"

step "all checks passed"
