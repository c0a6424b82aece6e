#pragma once

namespace riderar {

/// Qt asks for the D-Bus session bus at start, for the accessibility bus among others. Where
/// none is set, libdbus would start one for the X display with dbus-launch: a bus daemon that
/// outlives the program, and files under $HOME and $XDG_RUNTIME_DIR. This leaves a bus that
/// exists to be found as usual (set in DBUS_SESSION_BUS_ADDRESS, at $XDG_RUNTIME_DIR/bus, or
/// started for this display earlier and still running) and otherwise tells libdbus there is
/// none. Call before the QApplication is created.
void useOnlyARunningSessionBus();

} // namespace riderar
