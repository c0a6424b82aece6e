#!/usr/bin/env bash
# Builds the Debian packages as `scripts/dev package` builds them (scripts/build-package: from
# debian/, with dpkg-buildpackage; lintian must pass them), unpacks the program's package into a
# scratch folder and checks that what a desktop and a distribution need is there and valid; then
# starts the unpacked program offscreen and lets it run for a while, and under a headless X
# server opens its window and ends it with its exit key.
#   unpack_test.sh APP_ID
# Exits 77 (skipped) where the package's build dependencies or lintian are not installed.
set -euo pipefail
app_id=$1
source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

skip() { echo "SKIP: $*" >&2; exit 77; }
command -v lintian >/dev/null || skip "lintian is not installed"
(cd "$source_dir" && dpkg-checkbuilddeps) || skip "the package's build dependencies are missing"
fail() { echo "FAIL: $*" >&2; exit 1; }

# The suite this runs in runs the tests already: the package's build leaves them out.
DEB_BUILD_OPTIONS="nocheck ${DEB_BUILD_OPTIONS:-}" \
    "$source_dir/scripts/build-package" "$scratch/out" >"$scratch/package.log" 2>&1 ||
    fail "scripts/build-package: $(cat "$scratch/package.log")"
deb=$(ls "$scratch"/out/riderar-typing_*.deb)
root="$scratch/root"
dpkg-deb -x "$deb" "$root"

depends=$(dpkg-deb -f "$deb" Depends)
for needed in libqt6widgets6 libqt6gui6 fonts-wqy-microhei; do
    [[ $depends == *"$needed"* ]] || fail "Depends lacks $needed: $depends"
done
[[ $(dpkg-deb -f "$deb" Recommends) == *qt6-wayland* ]] || fail "Recommends lacks qt6-wayland"

for file in usr/bin/riderar-typing \
    "usr/share/applications/$app_id.desktop" \
    "usr/share/metainfo/$app_id.metainfo.xml" \
    "usr/share/icons/hicolor/32x32/apps/$app_id.png" \
    "usr/share/icons/hicolor/64x64/apps/$app_id.png" \
    "usr/share/icons/hicolor/128x128/apps/$app_id.png" \
    "usr/share/icons/hicolor/256x256/apps/$app_id.png" \
    usr/share/doc/riderar-typing/copyright \
    usr/share/doc/riderar-typing/changelog.gz \
    usr/share/man/man1/riderar-typing.1.gz; do
    [ -s "$root/$file" ] || fail "the package lacks $file"
done
# The copyright in machine-readable form, under the licence the project states.
doc="$root/usr/share/doc/riderar-typing"
copyright_format="Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"
[ "$(head -n 1 "$doc/copyright")" == "$copyright_format" ] ||
    fail "the copyright file is not machine-readable"
grep -qx 'License: GPL-3+' "$doc/copyright" || fail "the copyright file names no GPL-3+"
# A native package's changelog: compressed, and its latest entry is the package's version.
changelog_version=$(gzip -dc "$doc/changelog.gz" | dpkg-parsechangelog -l - -S Version) ||
    fail "changelog.gz is no Debian changelog"
[ "$changelog_version" == "$(dpkg-deb -f "$deb" Version)" ] ||
    fail "changelog at $changelog_version, package at $(dpkg-deb -f "$deb" Version)"
gzip -dc "$root/usr/share/man/man1/riderar-typing.1.gz" | grep -q '^\.SH NAME' ||
    fail "no manual page"

metainfo="$root/usr/share/metainfo/$app_id.metainfo.xml"
grep -q '<project_license>GPL-3.0-or-later</project_license>' "$metainfo" ||
    fail "the catalogue entry states another licence"
grep -q '<p xml:lang="zh-CN">' "$metainfo" || fail "the catalogue entry has no Chinese description"
# No homepage or screenshot until the project has a real address.
placeholders=$(grep -rIl -E 'https?://[^[:space:]<>"]*example\.(com|org|net)' "$root" || true)
[ -z "$placeholders" ] || fail "placeholder addresses in: $placeholders"

desktop-file-validate "$root/usr/share/applications/$app_id.desktop" ||
    fail "desktop-file-validate"

# The catalogue entry validates as lintian validates it, the whole tree. Without a homepage,
# AppStream 1.0 warns of that, and only of that: the package's one lintian override says why.
overrides="$root/usr/share/lintian/overrides/riderar-typing"
appstream_version=$(appstreamcli --version | grep -o '[0-9][0-9.]*' | head -n 1)
if grep -q '<url type="homepage">' "$metainfo"; then
    homepage=yes
    [ ! -e "$overrides" ] || fail "a package with a homepage carries lintian overrides"
elif [ "${appstream_version%%.*}" -lt 1 ]; then
    # Nothing to override: AppStream before 1.0 asks for no homepage, and lintian before it
    # rejects an override of a report it does not know.
    homepage=no
    [ ! -e "$overrides" ] || fail "AppStream $appstream_version, and lintian overrides"
else
    homepage=no
    [ -s "$overrides" ] || fail "no homepage, and no lintian override that says why"
    rules=$(grep -Ev '^[[:space:]]*(#|$)' "$overrides")
    [ "$rules" == "riderar-typing: appstream-metadata-validation-failed" ] ||
        fail "lintian overrides other than the missing homepage's: $rules"
    grep -q '^# .*homepage' "$overrides" || fail "the lintian override gives no reason"
fi
status=0
appstreamcli validate-tree --no-net "$root" >"$scratch/appstream" 2>&1 || status=$?
if [ "$status" -ne 0 ]; then
    # Errors and warnings fail validation; all but the missing homepage's are faults.
    others=$(grep -E '^[EW]: ' "$scratch/appstream" | grep -Ev '^W: [^ ]+: url-homepage-missing$' || true)
    if [ "$homepage" == yes ] || [ -n "$others" ] ||
        ! grep -q 'url-homepage-missing$' "$scratch/appstream"; then
        fail "appstreamcli validate-tree: $(cat "$scratch/appstream")"
    fi
fi
echo "appstreamcli $appstream_version:" \
    "$(grep -v '^[[:space:]]*$' "$scratch/appstream" | tail -n 1)"

# A packager's homepage, set in debian/control: the package names it, its catalogue entry too,
# and the build installs no override. Configuring the unpacked source package shows it.
homepage_url="https://riderar.invalid/typing?a=1&b=2"
homepage_tree="$scratch/homepage"
dpkg-source -q --extract "$(ls "$scratch"/out/riderar-typing_*.dsc)" "$homepage_tree" >/dev/null
sed -i "/^Maintainer:/a Homepage: $homepage_url" "$homepage_tree/debian/control"
(cd "$homepage_tree" && dpkg-gencontrol -O 2>/dev/null) >"$scratch/homepage.control" ||
    fail "dpkg-gencontrol with a homepage"
grep -qxF "Homepage: $homepage_url" "$scratch/homepage.control" ||
    fail "the package has no Homepage field: $(cat "$scratch/homepage.control")"
(cd "$homepage_tree" && debian/rules override_dh_auto_configure) >"$scratch/homepage.log" 2>&1 ||
    fail "configuring with a homepage: $(tail -n 20 "$scratch/homepage.log")"
configured="$homepage_tree/debian/build/app/$app_id.metainfo.xml"
grep -qF "<url type=\"homepage\">${homepage_url//&/&amp;}</url>" "$configured" ||
    fail "the catalogue entry does not name the homepage it was given"
appstreamcli validate --no-net "$configured" >"$scratch/appstream" 2>&1 ||
    fail "with a homepage, appstreamcli validate: $(cat "$scratch/appstream")"
! grep -q lintian "$homepage_tree/debian/build/app/cmake_install.cmake" ||
    fail "with a homepage, the package still installs a lintian override"

# The program's version, the catalogue entry's latest release and the package's are one.
package_version=$(dpkg-deb -f "$deb" Version)
cmake_version=$(sed -n 's/^project(riderar_typing VERSION \([^ ]*\) .*/\1/p' "$source_dir/CMakeLists.txt")
[ "$cmake_version" == "$package_version" ] ||
    fail "CMakeLists.txt at $cmake_version, the package at $package_version"
release_version=$(grep -o '<release version="[^"]*"' "$metainfo" | head -n 1 | cut -d '"' -f 2)
[ "$release_version" == "$package_version" ] ||
    fail "the catalogue entry's latest release is $release_version, the package's $package_version"

# lintian checked the packages in scripts/build-package above, which failed if it found an
# error or a warning; that it ran is in its output.
grep -q '\.changes: lintian passed$' "$scratch/package.log" ||
    fail "lintian did not pass the packages: $(cat "$scratch/package.log")"

# Still running after three seconds, and silent: it started.
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$scratch"
status=0
timeout 3 "$root/usr/bin/riderar-typing" 2>"$scratch/stderr" || status=$?
[ "$status" -eq 124 ] || fail "the unpacked program ended with status $status"
[ ! -s "$scratch/stderr" ] || fail "the unpacked program printed: $(cat "$scratch/stderr")"

# Under an X server: its window comes up, and its exit key ends it cleanly.
"$source_dir/tests/package/opens_window_test.sh" "$root/usr/bin/riderar-typing" ||
    fail "the unpacked program under an X server"
echo "package $(basename "$deb") unpacks, validates, starts and ends"
