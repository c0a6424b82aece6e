#!/usr/bin/env bash
# Two builds of this tree with `scripts/dev package` give the same packages, byte for byte. The
# first builds here, as whoever runs this, in build/package. The second builds a copy of the
# tree (a fresh clone of the commit where there is git) in a folder of another name and depth,
# minutes later, as another user (nobody), under another umask, time zone and locale, and without
# the package's tests, which must change nothing in it. Where a package differs, diffoscope says
# where, and this fails. CI runs it; it needs root or sudo for the other user.
#   tests/package/reproducible.sh
set -euo pipefail
cd "$(dirname "$0")/../.."

other_user=nobody
scratch=$(mktemp -d)
copy="$scratch/another/depth/riderar-typing-second-build"

log() { echo "reproducible: $*"; }

# The other of a desktop account's umask and root's, whichever this runs under.
second_umask=0022
[ "$(umask)" != 0022 ] || second_umask=0002

# as_root COMMAND...: root's commands for the other user's folder.
as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# Only root can remove what the other user built, so the scratch folder goes back first.
clean_up() {
    as_root chown -R "$(id -u):$(id -g)" "$scratch" 2>/dev/null || true
    rm -rf "$scratch"
}
trap clean_up EXIT

# The tree as the second build takes it. With git, a clone of the commit, which must then be
# the whole tree: a change not committed would be in the first build alone. Without git (a
# source package's tree) a copy of the files, the builds left out; either under the second
# build's umask.
copy_tree() {
    if command -v git >/dev/null && [ "$(git rev-parse --show-toplevel 2>/dev/null)" -ef . ]; then
        if [ -n "$(git status --porcelain)" ]; then
            echo "reproducible: commit or stash the changes first; the two builds are of one commit" >&2
            git status --short >&2
            exit 1
        fi
        (umask "$second_umask" && git clone --quiet --no-hardlinks . "$copy")
    else
        (umask "$second_umask" && mkdir -p "$copy" && tar -c --exclude=./build --exclude=./.git -f - . |
            tar -x -C "$copy" -f -)
    fi
    as_root chown -R "$other_user:" "$scratch"
    # Readable by whoever runs this, to compare the packages.
    as_root chmod 755 "$scratch"
}

second_build() {
    # shellcheck disable=SC2016 # $1 expands in the other user's shell
    local command="umask $second_umask && "'cd "$1" && DEB_BUILD_OPTIONS=nocheck scripts/dev package'
    as_root runuser -u "$other_user" -- env -i PATH="$PATH" HOME="$scratch" TZ=CST-8 LANG=C \
        bash -c "$command" - "$copy"
}

# Both builds' packages, the same files with the same bytes; diffoscope shows any difference.
compare() {
    local first=build/package second="$copy/build/package" deb differ=0
    diff <(cd "$first" && ls -- *.*deb) <(cd "$second" && ls -- *.*deb) ||
        { echo "reproducible: the builds made different packages" >&2; return 1; }
    for deb in "$first"/*.*deb; do
        sha256sum "$deb" "$second/${deb##*/}"
        cmp -s "$deb" "$second/${deb##*/}" && continue
        differ=1
        echo "reproducible: ${deb##*/} differs:" >&2
        diffoscope --no-progress "$deb" "$second/${deb##*/}" >&2 || true
    done
    return "$differ"
}

log "first build: as $(id -un), umask $(umask), TZ=UTC0, in $PWD"
TZ=UTC0 scripts/dev package
copy_tree
log "second build: as $other_user, umask $second_umask, TZ=CST-8, LANG=C, nocheck, in $copy"
second_build
compare
log "the two builds' packages are alike, byte for byte"
