#!/usr/bin/env bash
# The practice window under a headless Wayland compositor (sway), typed at through the
# virtual-keyboard protocol and looked at through screencopy. See wayland_test.py.
#   wayland_test.sh PROGRAM [--keep-screenshots DIR] [--close-through-compositor]
set -euo pipefail
exec python3 "$(dirname "${BASH_SOURCE[0]}")/wayland_test.py" "$@"
