#!/bin/sh
# Runs the caret test binary in its own D-Bus sessions, so that nothing outlives it.
# usage: run_atspi.sh TEST_BINARY ENTRY_SCRIPT
bin=$1
entry=$2
here=$(dirname "$0")
if [ -z "$DISPLAY" ]; then
    echo "SKIP: no DISPLAY"
    exit 77
fi
for tool in dbus-run-session xdotool; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIP: $tool is missing"
        exit 77
    fi
done
if ! /usr/bin/python3 -c "import gi; gi.require_version('Gtk', '3.0')" 2>/dev/null; then
    echo "SKIP: python3-gi with gir1.2-gtk-3.0 is missing"
    exit 77
fi

status=0
# No session bus at all; an empty runtime dir hides the per-user default bus socket.
runtime=$(mktemp -d)
env -u DBUS_SESSION_BUS_ADDRESS -u AT_SPI_BUS_ADDRESS XDG_RUNTIME_DIR="$runtime" \
    "$bin" --no-bus || status=1
rmdir "$runtime"
# A session bus that cannot start an accessibility bus.
env -u AT_SPI_BUS_ADDRESS dbus-run-session --config-file="$here/no-services.conf" -- \
    "$bin" --no-bus || status=1
# The real thing: a session bus that starts the accessibility bus and registry on demand.
# The accessibility bus socket is named after the display, under the runtime dir: a private
# one keeps it apart from other sessions on the same display and from a previous run's.
runtime=$(mktemp -d)
env -u AT_SPI_BUS_ADDRESS -u NO_AT_BRIDGE XDG_RUNTIME_DIR="$runtime" \
    dbus-run-session -- "$bin" --entry "$entry" || status=1
rm -rf "$runtime"
exit $status
