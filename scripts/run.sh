#!/usr/bin/env bash
# Starts the gateway on the demo site:  scripts/run.sh [auto]
# Installs what is missing and configures (scripts/setup.sh), builds the gateway and
# the demo's tools, prepares the working folder run/ (TARVEN_RUN_DIR names another)
# from demo/, and runs the gateway there with the given arguments; "auto" starts the
# gateway by itself. One gateway per working folder: a folder in use is refused.
#
# With a desktop (DISPLAY or WAYLAND_DISPLAY set) or QT_QPA_PLATFORM set by the user,
# the gateway replaces this script's process, so Ctrl+C reaches it as SIGINT. Qt's own
# vnc platform is refused: it serves the window on every address without a password.
# Without one, the script starts an X server that serves VNC on 127.0.0.1 only (the
# first free display from :1, port 5900 + display), with a password made for the run,
# and a window manager, and runs the gateway there on xcb. Ctrl+C or SIGTERM to the
# script is handed to the gateway, which stops and closes; then the window manager
# and the X server are ended.
# TARVEN_NO_BUILD=1 takes the build folder as it is (no set-up, no build): the tests
# run the script on their own build that way.
set -euo pipefail

if [[ "${QT_QPA_PLATFORM:-}" == vnc* ]]; then
  echo "run.sh: QT_QPA_PLATFORM=$QT_QPA_PLATFORM would serve the window on every address" \
    "without a password; unset QT_QPA_PLATFORM, and without a desktop the window is served" \
    "over VNC on 127.0.0.1 with a password made for the run" >&2
  exit 1
fi

root=$(cd "$(dirname "$0")/.." && pwd)
build=${TARVEN_BUILD_DIR:-$root/build}
export TARVEN_BUILD_DIR=$build

run=${TARVEN_RUN_DIR:-$root/run}
mkdir -p "$run"
run=$(cd "$run" && pwd)

# The lock stays held while this script or the gateway lives (the gateway inherits it).
exec 9>>"$run/.run.lock"
if ! flock -n 9; then
  echo "run.sh: the working folder $run is in use by another gateway;" \
    "set TARVEN_RUN_DIR to another folder to run one more" >&2
  exit 1
fi

if [ "${TARVEN_NO_BUILD:-}" != 1 ]; then
  "$root/scripts/setup.sh"
  cmake --build "$build" --target TarvenGateway TarvenDemoQueues
fi

bash "$root/demo/make-site.sh" "$run" "$build/demo/TarvenDemoQueues"

export ODBCINI=$run/odbc.ini
export ODBCSYSINI=$run
export TARVEN_REGISTRY_FILE=$run/registry
export TARVEN_ENGINE_SCRIPT=$run/engine-script.txt
gateway=$build/app/TarvenGateway

if [ -n "${QT_QPA_PLATFORM:-}" ] || [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  cd "$run"
  exec "$gateway" "$@"
fi

for tool in Xvnc vncpasswd openbox xdpyinfo xprop xauth mcookie; do
  command -v "$tool" >/dev/null ||
    { echo "run.sh: $tool is missing (scripts/setup.sh installs it)" >&2; exit 1; }
done

xvnc_pid= openbox_pid= gateway_pid= display=
# Ends a process started here: SIGTERM, up to 5 s, then SIGKILL.
end_process() {
  local pid=$1
  [ -n "$pid" ] || return 0
  kill -TERM "$pid" 2>/dev/null || true
  for _ in $(seq 50); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}
end_display() {
  end_process "$openbox_pid"
  openbox_pid=
  end_process "$xvnc_pid"
  xvnc_pid=
}
# An error or a signal before the gateway runs ends whatever was started.
trap 'end_process "$gateway_pid"; end_display' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# The run's VNC password (VNC takes 8 characters) and X cookie, for this user alone.
password=$(set +o pipefail; LC_ALL=C tr -dc 'A-Za-z0-9' </dev/urandom | head -c 8)
password_file=$run/vnc-password
auth_file=$run/Xauthority
rm -f "$password_file" "$auth_file"
(
  umask 077
  set -C
  printf '%s\n' "$password" | vncpasswd -f > "$password_file"
  : > "$auth_file"
)
export XAUTHORITY=$auth_file

# The first display from :1 whose X lock, X socket and VNC port are all free; a
# display taken meanwhile by another server makes Xvnc fail, and the next is tried.
port_in_use() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
for number in $(seq 1 99); do
  port=$((5900 + number))
  if [ -e "/tmp/.X$number-lock" ] || [ -e "/tmp/.X11-unix/X$number" ] || port_in_use "$port"; then
    continue
  fi
  xauth -q add ":$number" MIT-MAGIC-COOKIE-1 "$(mcookie)"
  # A session of its own, so that Ctrl+C at the terminal reaches only this script.
  setsid Xvnc ":$number" -auth "$auth_file" -rfbport "$port" -interface 127.0.0.1 \
    -SecurityTypes VncAuth -PasswordFile "$password_file" -AlwaysShared \
    -nolisten tcp -nolisten local -geometry 1280x800 -depth 24 -desktop TarvenGateway \
    </dev/null >"$run/Xvnc.log" 2>&1 9>&- &
  xvnc_pid=$!
  for _ in $(seq 100); do
    kill -0 "$xvnc_pid" 2>/dev/null || break
    if xdpyinfo -display ":$number" >/dev/null 2>&1; then display=:$number; break; fi
    sleep 0.1
  done
  [ -n "$display" ] && break
  end_process "$xvnc_pid"
  xvnc_pid=
  xauth -q remove ":$number"
done
if [ -z "$display" ]; then
  echo "run.sh: no X server with VNC could be started (see $run/Xvnc.log)" >&2
  exit 1
fi
export DISPLAY=$display

# The window manager: title bars and close buttons, the main window maximised.
setsid openbox --sm-disable </dev/null >"$run/openbox.log" 2>&1 9>&- &
openbox_pid=$!
for _ in $(seq 100); do
  kill -0 "$openbox_pid" 2>/dev/null || break
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.1
done
if ! kill -0 "$openbox_pid" 2>/dev/null; then
  echo "run.sh: the window manager did not start (see $run/openbox.log)" >&2
  exit 1
fi

echo "run.sh: connect a VNC viewer to 127.0.0.1:$port (display $display), password $password"
echo "run.sh: the password file for viewers that take one: $password_file"

cd "$run"
setsid env QT_QPA_PLATFORM=xcb "$gateway" "$@" </dev/null &
gateway_pid=$!
trap 'kill -INT "$gateway_pid" 2>/dev/null || true' INT
trap 'kill -TERM "$gateway_pid" 2>/dev/null || true' TERM
# A trapped signal ends the wait early; the gateway is waited for until it has ended.
status=0
while :; do
  wait "$gateway_pid" && status=0 || status=$?
  kill -0 "$gateway_pid" 2>/dev/null || break
done
gateway_pid=
trap - INT TERM
end_display
trap - EXIT
exit "$status"
