#!/usr/bin/env bash
# Builds the Debian package from a build tree, unpacks it into a scratch folder and checks what
# a desktop and a distribution need is there and valid, and that lintian passes it where it is
# installed; then starts the unpacked program offscreen and lets it run for a while.
#   unpack_test.sh BUILD_DIR APP_ID
set -euo pipefail
build_dir=$1
app_id=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

cpack -G DEB --config "$build_dir/CPackConfig.cmake" -B "$scratch/out" >/dev/null
deb=$(ls "$scratch"/out/*.deb)
root="$scratch/root"
dpkg-deb -x "$deb" "$root"

fail() { echo "FAIL: $*" >&2; exit 1; }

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

# A packager's homepage: named in the catalogue entry and the package, and no override.
source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
homepage_url="https://riderar.invalid/typing?a=1&b=2"
cmake -S "$source_dir" -B "$scratch/homepage" -G Ninja -DRIDERAR_BUILD_TESTS=OFF \
    -DRIDERAR_BUILD_BENCH=OFF -DRIDERAR_HOMEPAGE="$homepage_url" >"$scratch/homepage.log" 2>&1 ||
    fail "configuring with a homepage: $(tail -n 20 "$scratch/homepage.log")"
configured="$scratch/homepage/app/$app_id.metainfo.xml"
grep -qF "<url type=\"homepage\">${homepage_url//&/&amp;}</url>" "$configured" ||
    fail "the catalogue entry does not name the homepage it was given"
appstreamcli validate --no-net "$configured" >"$scratch/appstream" 2>&1 ||
    fail "with a homepage, appstreamcli validate: $(cat "$scratch/appstream")"
grep -qF "set(CPACK_DEBIAN_PACKAGE_HOMEPAGE \"$homepage_url\")" "$scratch/homepage/CPackConfig.cmake" ||
    fail "the package has no Homepage field"
! grep -q lintian "$scratch/homepage/app/cmake_install.cmake" ||
    fail "with a homepage, the package still installs a lintian override"

if command -v lintian >/dev/null; then
    lintian --fail-on error,warning "$deb" >"$scratch/lintian" 2>&1 ||
        fail "lintian: $(cat "$scratch/lintian")"
else
    echo "lintian is not installed: not run"
fi

# Still running after three seconds, and silent: it started.
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$scratch"
status=0
timeout 3 "$root/usr/bin/riderar-typing" 2>"$scratch/stderr" || status=$?
[ "$status" -eq 124 ] || fail "the unpacked program ended with status $status"
[ ! -s "$scratch/stderr" ] || fail "the unpacked program printed: $(cat "$scratch/stderr")"
echo "package $(basename "$deb") unpacks, validates and starts"
