# Sourced by the scripts: a private headless X session (Xvfb + openbox [+ a tray]) whose
# processes stay children of the calling shell, so that they can be stopped and reaped.

XSESSION_PIDS=()

# xsession_start [with-tray]: sets DISPLAY; returns non-zero when the server does not come up.
xsession_start() {
  local fifo display_fd
  fifo=$(mktemp -u /tmp/hoardwell-xvfb.XXXXXX)
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
  XSESSION_PIDS+=($!)
  local number=""
  read -r -t 20 number <"$fifo" || true
  rm -f "$fifo"
  if [ -z "$number" ]; then
    echo "xsession: Xvfb did not start" >&2
    return 1
  fi
  export DISPLAY=":$number"
  openbox --sm-disable >/dev/null 2>&1 &
  XSESSION_PIDS+=($!)
  local i
  for i in $(seq 1 100); do
    if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
      break
    fi
    sleep 0.1
  done
  if [ "${1:-}" = "with-tray" ] && command -v trayer >/dev/null; then
    trayer --edge bottom --height 24 --widthtype request >/dev/null 2>&1 &
    XSESSION_PIDS+=($!)
    for i in $(seq 1 50); do
      xprop -root 2>/dev/null | grep -q '_NET_SYSTEM_TRAY' && break
      if xprop -name panel >/dev/null 2>&1; then break; fi
      sleep 0.1
    done
  fi
  echo "xsession: DISPLAY=$DISPLAY"
}

xsession_stop() {
  local pid
  for pid in "${XSESSION_PIDS[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  for pid in "${XSESSION_PIDS[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
  XSESSION_PIDS=()
}
