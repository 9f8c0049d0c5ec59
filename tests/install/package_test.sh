#!/bin/sh
# The Debian package, in steps that ctest runs in order:
#   package_test.sh build     BUILD_DIR SOURCE_DIR  makes it as make package does (hardened, in
#                                                   BUILD_DIR/package-build) into BUILD_DIR/package-test
#   package_test.sh contents  BUILD_DIR SOURCE_DIR  checks its file list, manual page and control files
#   package_test.sh hardening BUILD_DIR SOURCE_DIR  has hardening-check pass the packaged program
#   package_test.sh lintian   BUILD_DIR SOURCE_DIR  has lintian find no error and no warning
#   package_test.sh service   BUILD_DIR SOURCE_DIR  has systemd-analyze verify the unit, checks its settings and rate
#                                                   its exposure 2.0 or lower (skipped without it)
#   package_test.sh install   BUILD_DIR SOURCE_DIR  installs it with dpkg -i, removes it with
#                                                   dpkg -r and purges it (root only; else skipped)
set -eu
step=$1
build=$2
source=$3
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
  sh "$source/packaging/build_package.sh" "$source" "$build/package-build" "$out" >"$out/build.log" 2>&1 ||
    { cat "$out/build.log"; exit 1; }
  deb=$(package)
  echo "made $deb, $(wc -c <"$deb") bytes"
  ;;

contents)
  deb=$(package)
  version=$("$build/kvr-app" --version | cut -d' ' -f2)
  # Only the program, its page, the README with what it links to, the
  # copyright, the changelog, the sshd example, the service's unit, its
  # settings and its log's rotation; everything owned by root.
  dpkg-deb -c "$deb" >"$out/contents"
  grep -v '^d' "$out/contents" | awk '{print $6}' | sort >"$out/files"
  printf '%s\n' ./usr/bin/kvr-app ./usr/share/doc/kvr-app/README.md ./usr/share/doc/kvr-app/changelog.gz \
    ./usr/share/doc/kvr-app/copyright ./usr/share/doc/kvr-app/doc/design.md ./usr/share/doc/kvr-app/doc/hosting.md \
    ./usr/share/doc/kvr-app/doc/screens/main-menu.png ./usr/share/doc/kvr-app/examples/sshd-kvr-app.conf \
    ./usr/share/man/man1/kvr-app.1.gz ./lib/systemd/system/kvr-app-web.service ./etc/logrotate.d/kvr-app \
    ./etc/kvr-app/kvr-app.toml |
    sort >"$out/expected"
  cmp -s "$out/files" "$out/expected" || fail "files: $(tr '\n' ' ' <"$out/files")"
  # The page's FILES section names exactly the package's files where the
  # package puts them (and the service's inbox and log, which it does not).
  rm -rf "$out/root"
  dpkg-deb -x "$deb" "$out/root"
  gzip -dc "$out/root/usr/share/man/man1/kvr-app.1.gz" | sed -n '/^\.SH FILES/,/^\.SH /p' |
    sed -n 's|^\.I \(/[^ ]*\)$|.\1|p' | sed 's/\\-/-/g' | grep -v '^\./var/' | sort >"$out/listed"
  cmp -s "$out/listed" "$out/expected" || fail "the page's FILES section differs: $(diff "$out/listed" "$out/expected" | tr '\n' ' ')"
  gzip -dc "$out/root/usr/share/man/man1/kvr-app.1.gz" | grep -q '/usr/local' && fail "the packaged page names /usr/local"
  # The settings and the log's rotation are conffiles; the maintainer
  # scripts make and remove the service's account.
  dpkg-deb -e "$deb" "$out/control"
  [ "$(sort "$out/control/conffiles" | tr '\n' ' ')" = "/etc/kvr-app/kvr-app.toml /etc/logrotate.d/kvr-app " ] ||
    fail "conffiles: $(cat "$out/control/conffiles")"
  grep -q '^-rw-r--r-- .* \./etc/kvr-app/kvr-app\.toml$' "$out/contents" || fail "the settings are not 0644"
  for script in postinst prerm postrm; do
    [ -x "$out/control/$script" ] || fail "no executable $script"
  done
  grep -q 'adduser --system --group --no-create-home --home /nonexistent' "$out/control/postinst" ||
    fail "postinst does not make the system account"
  field() { dpkg-deb -f "$deb" "$1"; }
  field Depends | grep -q '^adduser, ' || fail "Depends lacks adduser: $(field Depends)"
  awk '$2 != "root/root" {print}' "$out/contents" | grep -q . && fail "files not owned by root: $(cat "$out/contents")"
  grep -q '^-rwxr-xr-x .* \./usr/bin/kvr-app$' "$out/contents" || fail "the program is not executable"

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

hardening)
  deb=$(package)
  command -v hardening-check >/dev/null || { echo "FAIL: hardening-check (devscripts) is not installed (make test installs it)"; exit 1; }
  rm -rf "$out/hardening"
  dpkg-deb -x "$deb" "$out/hardening"
  # PIE, the stack protector, _FORTIFY_SOURCE, RELRO and BIND_NOW, as
  # Debian 12's dpkg-buildflags give them; it does not give control flow
  # protection.
  hardening-check --nocfprotection "$out/hardening/usr/bin/kvr-app" || fail "hardening-check"
  finish
  ;;

service)
  deb=$(package)
  command -v systemd-analyze >/dev/null || { echo "SKIPPED: systemd-analyze (systemd) is not installed"; exit 77; }
  rm -rf "$out/service"
  dpkg-deb -x "$deb" "$out/service"
  unit=$out/service/lib/systemd/system/kvr-app-web.service
  # verify runs the program and man as the unit names them: a copy of the
  # unit starts the unpacked program, man finds the unpacked page.
  mkdir -p "$out/service/check"
  sed "s|^ExecStart=/usr/bin/kvr-app |ExecStart=$out/service/usr/bin/kvr-app |" "$unit" \
    >"$out/service/check/kvr-app-web.service"
  grep -q "^ExecStart=$out/service/usr/bin/kvr-app --config /etc/kvr-app/kvr-app.toml$" \
    "$out/service/check/kvr-app-web.service" || fail "the unit does not run the packaged program on its settings"
  # The shipped settings serve on loopback only, into the state and log
  # directories the unit makes.
  settings=$out/service/etc/kvr-app/kvr-app.toml
  for line in 'serve = "127.0.0.1:8080"' 'inbox = "/var/lib/kvr-app/inbox"' 'log = "/var/log/kvr-app/sessions.log"'; do
    grep -qxF "$line" "$settings" || fail "the settings lack: $line"
  done
  MANPATH=$out/service/usr/share/man SYSTEMD_LOG_LEVEL=notice \
    systemd-analyze verify "$out/service/check/kvr-app-web.service" >"$out/verify.log" 2>&1 ||
    fail "systemd-analyze verify: $(cat "$out/verify.log")"
  [ ! -s "$out/verify.log" ] || fail "systemd-analyze verify says: $(cat "$out/verify.log")"
  systemd-analyze security --offline=true --no-pager "$unit" >"$out/security.log" 2>&1 ||
    fail "systemd-analyze security: $(cat "$out/security.log")"
  grep -v '^✓' "$out/security.log"
  exposure=$(sed -n 's/.*Overall exposure level for kvr-app-web.service: \([0-9.]*\).*/\1/p' "$out/security.log")
  echo "exposure: $exposure"
  [ -n "$exposure" ] || fail "no exposure figure"
  [ -n "$exposure" ] && awk "BEGIN { exit !($exposure <= 2.0) }" || fail "exposure $exposure is above 2.0"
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
  for file in /usr/bin/kvr-app /usr/share/man/man1/kvr-app.1.gz /usr/share/doc/kvr-app /etc/logrotate.d/kvr-app \
    /etc/kvr-app /lib/systemd/system/kvr-app-web.service /var/lib/kvr-app /var/log/kvr-app; do
    if [ -e "$file" ]; then
      echo "SKIPPED: $file is already there"
      exit 77
    fi
  done
  if getent passwd kvr-app >/dev/null || getent group kvr-app >/dev/null; then
    echo "SKIPPED: the account kvr-app is already there"
    exit 77
  fi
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
  trap 'dpkg --purge kvr-app >/dev/null 2>&1 || true; rm -rf /var/lib/kvr-app' EXIT
  dpkg_retrying -i "$deb" || fail "dpkg -i failed"
  dpkg-query -W -f='${Status}\n' kvr-app | grep -q '^install ok installed$' || fail "not installed after dpkg -i"
  /usr/bin/kvr-app --version | grep -q '^kvr-app ' || fail "the installed program does not answer --version"
  for file in /usr/share/man/man1/kvr-app.1.gz /usr/share/doc/kvr-app/README.md /usr/share/doc/kvr-app/copyright \
    /usr/share/doc/kvr-app/doc/hosting.md /etc/kvr-app/kvr-app.toml; do
    [ -f "$file" ] || fail "$file is missing after dpkg -i"
  done
  if command -v man >/dev/null; then
    [ "$(man -w kvr-app 2>/dev/null)" = /usr/share/man/man1/kvr-app.1.gz ] || fail "man does not find the page"
  fi
  # The service's account: a system user without a home or a shell.
  account=$(getent passwd kvr-app) || fail "no account kvr-app after dpkg -i"
  uid=$(echo "$account" | cut -d: -f3)
  [ "${uid:-1000}" -lt 1000 ] || fail "kvr-app is not a system account: $account"
  echo "$account" | grep -q ':/nonexistent:/usr/sbin/nologin$' || fail "kvr-app has a home or a shell: $account"
  getent group kvr-app >/dev/null || fail "no group kvr-app after dpkg -i"
  # The unit as installed, with the installed program and page.
  if command -v systemd-analyze >/dev/null; then
    SYSTEMD_LOG_LEVEL=notice systemd-analyze verify /lib/systemd/system/kvr-app-web.service >"$out/verify.log" 2>&1 &&
      [ ! -s "$out/verify.log" ] || fail "systemd-analyze verify: $(cat "$out/verify.log")"
  fi
  # What the running service leaves: an application and the session log.
  install -d -o kvr-app -g kvr-app -m 0700 /var/lib/kvr-app /var/lib/kvr-app/inbox /var/log/kvr-app
  install -o kvr-app -g kvr-app -m 0600 /dev/null /var/lib/kvr-app/inbox/ab-kvr.app
  echo "2026-12-13T06:15:02Z kvr-app[4711] end=aborted file=-" >/var/log/kvr-app/sessions.log
  chown kvr-app:kvr-app /var/log/kvr-app/sessions.log
  if command -v logrotate >/dev/null; then
    logrotate --debug --state "$out/logrotate.state" /etc/logrotate.d/kvr-app >"$out/logrotate.log" 2>&1 ||
      fail "logrotate rejects /etc/logrotate.d/kvr-app: $(cat "$out/logrotate.log")"
    grep -q 'error' "$out/logrotate.log" && fail "logrotate: $(grep error "$out/logrotate.log")"
  fi
  dpkg_retrying -r kvr-app || fail "dpkg -r failed"
  for file in /usr/bin/kvr-app /usr/share/man/man1/kvr-app.1.gz /usr/share/doc/kvr-app /lib/systemd/system/kvr-app-web.service; do
    [ ! -e "$file" ] || fail "$file is still there after dpkg -r"
  done
  dpkg-query -W -f='${Status}\n' kvr-app 2>/dev/null | grep -q ' installed$' && fail "still installed after dpkg -r"
  for file in /etc/logrotate.d/kvr-app /etc/kvr-app/kvr-app.toml; do
    [ -f "$file" ] || fail "the conffile $file went with dpkg -r"
  done
  getent passwd kvr-app >/dev/null || fail "the account went with dpkg -r"
  # Purging takes the account, the conffiles and the log; the inbox stays.
  dpkg_retrying --purge kvr-app || fail "dpkg --purge failed"
  getent passwd kvr-app >/dev/null && fail "the account is still there after dpkg --purge"
  getent group kvr-app >/dev/null && fail "the group is still there after dpkg --purge"
  for file in /etc/logrotate.d/kvr-app /etc/kvr-app /var/log/kvr-app; do
    [ ! -e "$file" ] || fail "$file is still there after dpkg --purge"
  done
  [ -f /var/lib/kvr-app/inbox/ab-kvr.app ] || fail "dpkg --purge removed the inbox"
  rm -rf /var/lib/kvr-app
  trap - EXIT
  finish
  ;;

*)
  echo "unknown step: $step"
  exit 2
  ;;
esac
