# Sourced by the scripts: a private headless Wayland session (sway, software rendering, no
# input devices, no XWayland) whose compositor stays a child of the calling shell, so that it
# can be stopped and reaped. sway refuses to run as root: as root the session belongs to an
# unprivileged test user, and wsession_run starts programs as that user.

WSESSION_PID=""
WSESSION_DIR=""
WSESSION_USER_NAME=${HOARDWELL_WAYLAND_USER:-hoardwell-test}

# wsession_user: creates the test user once (as root only).
wsession_user() {
  [ "$(id -u)" -eq 0 ] || return 0
  id -u "$WSESSION_USER_NAME" >/dev/null 2>&1 && return 0
  useradd --system --create-home --home-dir "/var/lib/$WSESSION_USER_NAME" \
    --shell /usr/sbin/nologin "$WSESSION_USER_NAME"
}

# wsession_run CMD...: runs CMD as the session's user with the environment given to it.
wsession_run() {
  if [ "$(id -u)" -eq 0 ]; then
    setpriv --reuid="$WSESSION_USER_NAME" --regid="$WSESSION_USER_NAME" --init-groups "$@"
  else
    "$@"
  fi
}

# wsession_start: exports WAYLAND_DISPLAY (an absolute path, so that every program may keep
# a runtime folder of its own) and HOARDWELL_WAYLAND_USER; non-zero when sway does not come up.
wsession_start() {
  if ! command -v sway >/dev/null; then
    echo "wsession: sway is not installed" >&2
    return 1
  fi
  wsession_user || { echo "wsession: cannot create the test user" >&2; return 1; }
  WSESSION_DIR=$(mktemp -d /tmp/hoardwell-wayland.XXXXXX)
  mkdir -p "$WSESSION_DIR/runtime" "$WSESSION_DIR/home"
  chmod 700 "$WSESSION_DIR/runtime"
  cat >"$WSESSION_DIR/sway.conf" <<'CONF'
xwayland disable
output HEADLESS-1 resolution 1280x1024
default_border normal
focus_on_window_activation focus
seat * keyboard_grouping none
CONF
  if [ "$(id -u)" -eq 0 ]; then
    chown -R "$WSESSION_USER_NAME:" "$WSESSION_DIR"
    export HOARDWELL_WAYLAND_USER="$WSESSION_USER_NAME"
  fi
  chmod 755 "$WSESSION_DIR"
  local as_user=()
  [ "$(id -u)" -eq 0 ] && as_user=(setpriv --reuid="$WSESSION_USER_NAME" --regid="$WSESSION_USER_NAME" --init-groups)
  # Started directly (not through a function) so that $! is the compositor itself.
  "${as_user[@]}" env -i PATH="$PATH" HOME="$WSESSION_DIR/home" \
    XDG_RUNTIME_DIR="$WSESSION_DIR/runtime" WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 \
    WLR_RENDERER=pixman sway ${HOARDWELL_SWAY_DEBUG:+-d} -c "$WSESSION_DIR/sway.conf" >"$WSESSION_DIR/sway.log" 2>&1 &
  WSESSION_PID=$!
  local i socket=""
  for i in $(seq 1 100); do
    socket=$(find "$WSESSION_DIR/runtime" -maxdepth 1 -type s -name 'wayland-*' 2>/dev/null | head -n1)
    [ -n "$socket" ] && break
    kill -0 "$WSESSION_PID" 2>/dev/null || break
    sleep 0.1
  done
  if [ -z "$socket" ]; then
    echo "wsession: sway did not start:" >&2
    cat "$WSESSION_DIR/sway.log" >&2
    wsession_stop
    return 1
  fi
  export WAYLAND_DISPLAY="$socket"
  echo "wsession: WAYLAND_DISPLAY=$WAYLAND_DISPLAY"
}

wsession_stop() {
  if [ -n "$WSESSION_PID" ]; then
    # A compositor told to end while it is still starting may miss the first request.
    local i
    for i in $(seq 1 50); do
      kill -0 "$WSESSION_PID" 2>/dev/null || break
      [ $((i % 10)) -eq 1 ] && kill "$WSESSION_PID" 2>/dev/null
      sleep 0.1
    done
    kill -KILL "$WSESSION_PID" 2>/dev/null || true
    wait "$WSESSION_PID" 2>/dev/null || true
  fi
  WSESSION_PID=""
  [ -n "$WSESSION_DIR" ] && rm -rf "$WSESSION_DIR"
  WSESSION_DIR=""
  unset WAYLAND_DISPLAY
}
