#!/usr/bin/env bash
# The engine stands alone: it includes its own headers and the C++ standard library's, nothing of
# Qt or of the window, and its library links nothing; so it builds and is tested without either.
#   engine_alone_test.sh ENGINE-FOLDER
set -euo pipefail
engine=$1
faults=()
for file in "$engine"/*.h "$engine"/*.cpp; do
    while IFS= read -r line; do
        included=$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*//' <<<"$line")
        case $included in
        \"*\")
            name=${included:1:-1}
            # Its own header, by name alone, not a path into another folder.
            [[ $name != */* && -f "$engine/$name" ]] ||
                faults+=("${file##*/}: $included is not one of the engine's headers")
            ;;
        \<*\>)
            name=${included:1:-1}
            # A standard header: lower case, no folder (Qt's are capitalised, <QtCore/...>).
            [[ $name =~ ^[a-z_]+$ ]] || faults+=("${file##*/}: $included is not a standard header")
            ;;
        *) faults+=("${file##*/}: an include that names no header: $line") ;;
        esac
    done < <(grep -E '^[[:space:]]*#[[:space:]]*include' "$file")
done
if grep -Eq 'target_link_libraries|find_package|Qt6?::' "$engine/CMakeLists.txt"; then
    faults+=("CMakeLists.txt: the engine's library links or looks for another library")
fi
if [ ${#faults[@]} -gt 0 ]; then
    printf 'FAIL: %s\n' "${faults[@]}" >&2
    exit 1
fi
echo "ok: the engine includes only its own headers and the standard library's"
