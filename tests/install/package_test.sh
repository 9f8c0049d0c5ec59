#!/bin/sh
# The Debian package, in three steps that ctest runs in order:
#   package_test.sh build    BUILD_DIR  makes it with CPack into BUILD_DIR/package-test
#   package_test.sh contents BUILD_DIR  checks its file list and control fields
#   package_test.sh lintian  BUILD_DIR  has lintian find no error and no warning
#   package_test.sh install  BUILD_DIR  installs it with dpkg -i and removes it
#                                       with dpkg -r (root only; else skipped)
set -eu
step=$1
build=$2
out=$build/package-test
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
finish() {
  [ "$failures" -eq 0 ] || exit 1
  echo "package $step: all checks passed"
  exit 0
}
package() {
  set -- "$out"/kvr-app_*.deb
  [ -f "$1" ] || { echo "FAIL: no package in $out"; exit 1; }
  echo "$1"
}

case $step in
build)
  rm -rf "$out"
  mkdir -p "$out"
  "${CPACK:-cpack}" -G DEB --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1 ||
    { cat "$out/cpack.log"; exit 1; }
  deb=$(package)
  echo "made $deb, $(wc -c <"$deb") bytes"
  ;;

contents)
  deb=$(package)
  version=$("$build/kvr-app" --version | cut -d' ' -f2)
  # Only the program, its page, the README with what it links to, the
  # copyright and the changelog; everything owned by root.
  dpkg-deb -c "$deb" >"$out/contents"
  grep -v '^d' "$out/contents" | awk '{print $6}' | sort >"$out/files"
  printf '%s\n' ./usr/bin/kvr-app ./usr/share/doc/kvr-app/README.md ./usr/share/doc/kvr-app/changelog.gz \
    ./usr/share/doc/kvr-app/copyright ./usr/share/doc/kvr-app/doc/design.md ./usr/share/doc/kvr-app/doc/hosting.md \
    ./usr/share/doc/kvr-app/doc/screens/main-menu.png ./usr/share/man/man1/kvr-app.1.gz | sort >"$out/expected"
  cmp -s "$out/files" "$out/expected" || fail "files: $(tr '\n' ' ' <"$out/files")"
  awk '$2 != "root/root" {print}' "$out/contents" | grep -q . && fail "files not owned by root: $(cat "$out/contents")"
  grep -q '^-rwxr-xr-x .* \./usr/bin/kvr-app$' "$out/contents" || fail "the program is not executable"

  field() { dpkg-deb -f "$deb" "$1"; }
  [ "$(field Package)" = kvr-app ] || fail "Package: $(field Package)"
  [ "$(field Version)" = "$version" ] || fail "Version: $(field Version), the program says $version"
  [ "$(field Maintainer)" = "KOLVAR PRODUCTIONS <staff@kolvar.example>" ] || fail "Maintainer: $(field Maintainer)"
  [ "$(field Section)" = misc ] || fail "Section: $(field Section)"
  [ "$(field Priority)" = optional ] || fail "Priority: $(field Priority)"
  [ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture: $(field Architecture)"
  [ -n "$(field Description | sed -n 2p)" ] || fail "no long description"
  # The description names every way the program serves applicants.
  for option in --door --inbox --serve; do
    field Description | grep -q -- "$option" || fail "the description does not name $option"
  done
  # The dependencies come from the libraries the binary links.
  for library in libc6 libstdc++6 libgcc-s1; do
    field Depends | grep -q "$library (>= " || fail "Depends lacks $library: $(field Depends)"
  done
  finish
  ;;

lintian)
  deb=$(package)
  command -v lintian >/dev/null || { echo "FAIL: lintian is not installed (make test installs it)"; exit 1; }
  # Informational tags are shown but do not fail; lintian's note that it
  # runs as root goes with its other messages to standard error.
  lintian --info --fail-on error,warning "$deb" >"$out/lintian.log" 2>"$out/lintian.err" ||
    fail "lintian: $(cat "$out/lintian.log" "$out/lintian.err")"
  grep -q '^[EW]: ' "$out/lintian.log" && fail "lintian: $(grep '^[EW]: ' "$out/lintian.log")"
  cat "$out/lintian.log"
  finish
  ;;

install)
  if [ "$(id -u)" -ne 0 ]; then
    echo "SKIPPED: installing a package with dpkg -i needs root"
    exit 77
  fi
  # The system is left as it was found: a kvr-app already there, from the
  # package or by hand, is not touched.
  if dpkg-query -W -f='${Status}' kvr-app 2>/dev/null | grep -q 'installed\|config-files\|unpacked'; then
    echo "SKIPPED: the kvr-app package is already installed"
    exit 77
  fi
  for file in /usr/bin/kvr-app /usr/share/man/man1/kvr-app.1.gz /usr/share/doc/kvr-app; do
    if [ -e "$file" ]; then
      echo "SKIPPED: $file is already there"
      exit 77
    fi
  done
  deb=$(package)
  # Another install may hold dpkg's lock for a while.
  dpkg_retrying() {
    tries=0
    until dpkg "$@" >"$out/dpkg.log" 2>&1; do
      tries=$((tries + 1))
      if ! grep -q 'lock' "$out/dpkg.log" || [ "$tries" -ge 60 ]; then
        cat "$out/dpkg.log"
        return 1
      fi
      sleep 2
    done
  }
  trap 'dpkg --purge kvr-app >/dev/null 2>&1 || true' EXIT
  dpkg_retrying -i "$deb" || fail "dpkg -i failed"
  dpkg-query -W -f='${Status}\n' kvr-app | grep -q '^install ok installed$' || fail "not installed after dpkg -i"
  /usr/bin/kvr-app --version | grep -q '^kvr-app ' || fail "the installed program does not answer --version"
  for file in /usr/share/man/man1/kvr-app.1.gz /usr/share/doc/kvr-app/README.md /usr/share/doc/kvr-app/copyright \
    /usr/share/doc/kvr-app/doc/hosting.md; do
    [ -f "$file" ] || fail "$file is missing after dpkg -i"
  done
  if command -v man >/dev/null; then
    [ "$(man -w kvr-app 2>/dev/null)" = /usr/share/man/man1/kvr-app.1.gz ] || fail "man does not find the page"
  fi
  dpkg_retrying -r kvr-app || fail "dpkg -r failed"
  for file in /usr/bin/kvr-app /usr/share/man/man1/kvr-app.1.gz /usr/share/doc/kvr-app; do
    [ ! -e "$file" ] || fail "$file is still there after dpkg -r"
  done
  dpkg-query -W -f='${Status}\n' kvr-app 2>/dev/null | grep -q ' installed$' && fail "still installed after dpkg -r"
  dpkg_retrying --purge kvr-app || fail "dpkg --purge failed"
  trap - EXIT
  finish
  ;;

*)
  echo "unknown step: $step"
  exit 2
  ;;
esac
