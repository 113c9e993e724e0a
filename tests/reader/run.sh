#!/usr/bin/env bash
# A screen reader's walk through every screen on a real accessibility bus: a session bus and an
# X server of the test's own, at-spi2-core's bus and registry started on demand, and Debian's
# AT-SPI client library (pyatspi) as the reader.
#   run.sh <launcher>
set -euo pipefail
launcher=$1
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
# The system's Python: pyatspi is a package of the system's, not of any other Python first on PATH.
xvfb-run -a -s "-screen 0 1280x800x24" \
  dbus-run-session -- /usr/bin/python3 "$here/atspi_client.py" "$launcher" "$scratch"
