#!/usr/bin/env bash
# Starts the gateway on the demo site:  scripts/run.sh [auto]
# Installs what is missing and configures (scripts/setup.sh), builds the gateway and
# the demo's tools, prepares the working folder run/ (TARVEN_RUN_DIR names another)
# from demo/, and runs the gateway there with the given arguments; "auto" starts the
# gateway by itself. The window goes to the desktop when there is one, else to Qt's
# vnc platform on 127.0.0.1:5900; QT_QPA_PLATFORM set by the user always wins.
# The gateway replaces this script's process, so Ctrl+C reaches it as SIGINT.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${TARVEN_BUILD_DIR:-$root/build}
export TARVEN_BUILD_DIR=$build

"$root/scripts/setup.sh"
cmake --build "$build" --target TarvenGateway TarvenDemoQueues TarvenDemoLoopback

run=${TARVEN_RUN_DIR:-$root/run}
bash "$root/demo/make-site.sh" "$run" "$build/demo/TarvenDemoQueues"
run=$(cd "$run" && pwd)

export ODBCINI=$run/odbc.ini
export ODBCSYSINI=$run
export TARVEN_REGISTRY_FILE=$run/registry
export TARVEN_ENGINE_SCRIPT=$run/engine-script.txt

if [ -z "${QT_QPA_PLATFORM:-}" ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  # Qt 6.4's vnc platform listens on every address and takes no listen address;
  # the preloaded library keeps it on the loopback address (demo/LoopbackBind.cpp).
  export QT_QPA_PLATFORM=vnc:size=1280x800:port=5900
  export LD_PRELOAD="$build/demo/libTarvenDemoLoopback.so${LD_PRELOAD:+:$LD_PRELOAD}"
  echo "Connect a VNC viewer to 127.0.0.1:5900"
fi

cd "$run"
exec "$build/app/TarvenGateway" "$@"
