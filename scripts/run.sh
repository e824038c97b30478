#!/usr/bin/env bash
# Installs what the program needs, builds it and starts the window on the virtual Writer.
# Extra arguments go to tavwriter (for example --workdir DIR).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset dev >/dev/null
cmake --build --preset dev --target tavwriter tavwriter-cli
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  cat <<MSG
There is no display on this machine, so the window cannot open here.
Start it under a virtual display instead:
    xvfb-run -a -s "-screen 0 1280x800x24" build/dev/tavwriter --simulate
or run a session without a window on the virtual Writer:
    build/dev/tavwriter-cli --writer sim list
MSG
  exit 1
fi
exec build/dev/tavwriter --simulate "$@"
