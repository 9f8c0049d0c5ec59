#!/bin/sh
# Installs the built program into a scratch DESTDIR and checks that the files
# stand exactly where the manual page's FILES section says (the page names
# the prefix it is installed under), that the page renders without a warning
# and names every option the program knows, that the sshd example is the
# hosting guide's, and that uninstalling leaves no file behind.
#   install_test.sh BUILD_DIR SOURCE_DIR
set -eu
build=$1
source=$2
cmake=${CMAKE:-cmake}
page=$source/doc/kvr-app.1
prefix=/usr/local

scratch=$(mktemp -d "${TMPDIR:-/tmp}/kvr-app-install-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
root=$scratch/root
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# The page as installed under the prefix, and the install paths it lists
# under FILES, each on the line after .TP.
sed "s|@KVR_PREFIX@|$prefix|g" "$page" >"$scratch/expected.1"
sed -n '/^\.SH FILES/,/^\.SH /p' "$scratch/expected.1" | sed -n "s|^\.I \($prefix/.*\)|\1|p" | sed 's/\\-/-/g' |
  sort >"$scratch/listed"
[ -s "$scratch/listed" ] || fail "the manual page lists no file under $prefix"

DESTDIR=$root "$cmake" --install "$build" --prefix "$prefix" >"$scratch/install.log"
cp "$build/install_manifest.txt" "$scratch/manifest"

(cd "$root" && find . ! -type d | sed 's|^\.||' | sort) >"$scratch/installed"
sort "$scratch/manifest" >"$scratch/recorded"
cmp -s "$scratch/listed" "$scratch/installed" ||
  fail "installed files differ from the FILES section: $(diff "$scratch/listed" "$scratch/installed" | tr '\n' ' ')"
cmp -s "$scratch/recorded" "$scratch/installed" || fail "the install manifest differs from what was installed"
cmp -s "$source/README.md" "$root$prefix/share/doc/kvr-app/README.md" || fail "the installed README differs"
# The README's links to files of its own lead to installed files beside it.
for link in $(grep -o ']([^)#]*' "$source/README.md" | sed 's/^](//' | grep -v '^[a-z]*:' | sort -u); do
  cmp -s "$source/$link" "$root$prefix/share/doc/kvr-app/$link" || fail "the README links to $link, not installed beside it"
done

# The sshd example is the block the hosting guide shows, to the byte.
sed -n '/^    # \/etc\/ssh\/sshd_config.d\/kvr-app.conf$/,/^$/p' "$source/doc/hosting.md" | sed '/^$/d; s/^    //' \
  >"$scratch/guide-sshd.conf"
[ -s "$scratch/guide-sshd.conf" ] || fail "the hosting guide shows no sshd drop-in"
cmp -s "$scratch/guide-sshd.conf" "$root$prefix/share/doc/kvr-app/examples/sshd-kvr-app.conf" ||
  fail "the installed sshd example differs from the hosting guide's block"

# The installed program runs and is the version the page is about.
version=$("$root$prefix/bin/kvr-app" --version) || fail "the installed program does not answer --version"
sed -n '/^\.TH /p' "$page" | grep -qF "\"$(echo "$version" | cut -d' ' -f1-2)\"" ||
  fail "the manual page's heading does not name $version"

# The page is installed compressed, and is the page of the source tree; it
# renders without a warning, through groff and through man.
installed_page=$root$prefix/share/man/man1/kvr-app.1.gz
gzip -dc "$installed_page" >"$scratch/kvr-app.1" || fail "the installed manual page is not gzip"
cmp -s "$scratch/expected.1" "$scratch/kvr-app.1" || fail "the installed manual page differs from $page with $prefix"
groff -man -Tutf8 -ww -z "$scratch/kvr-app.1" 2>"$scratch/groff.err" || fail "groff failed"
[ ! -s "$scratch/groff.err" ] || fail "groff warns: $(cat "$scratch/groff.err")"
MANWIDTH=80 man --warnings -l "$installed_page" >"$scratch/page.txt" 2>"$scratch/man.err" || fail "man -l failed"
[ ! -s "$scratch/man.err" ] || fail "man warns: $(cat "$scratch/man.err")"
for section in NAME SYNOPSIS DESCRIPTION OPTIONS KEYS FILES "EXIT STATUS" ENVIRONMENT EXAMPLES; do
  grep -q "^$section\$" "$scratch/page.txt" || fail "the page has no $section section"
done

# Every option of the program's usage (the lines before the first blank one)
# is described on the page and in
# the README.
for option in $("$root$prefix/bin/kvr-app" --help | sed '/^$/q' | grep -o -- '--[a-z-]*'); do
  grep -q -- "^ *$option" "$scratch/page.txt" || fail "the page does not describe $option"
  grep -q -- "$option" "$source/README.md" || fail "the README does not describe $option"
done

DESTDIR=$root "$cmake" -DMANIFEST="$scratch/manifest" -P "$source/cmake/Uninstall.cmake" >"$scratch/uninstall.log"
left=$(cd "$root" && find . ! -type d)
[ -z "$left" ] || fail "uninstall left: $left"
[ ! -e "$root$prefix/share/doc/kvr-app" ] || fail "uninstall left the documentation directory"

if [ "$failures" -ne 0 ]; then
  exit 1
fi
echo "install, manual page and uninstall: all checks passed"
