#pragma once

namespace riderar {

/// Qt asks for the D-Bus session bus at start, for the accessibility bus among others, and waits
/// for its answers. Where none is set, libdbus would start one for the X display with
/// dbus-launch: a bus daemon that outlives the program, and files under $HOME and
/// $XDG_RUNTIME_DIR; and an address of another kind may run a command or reach the network.
/// This hands on only a bus of this user's on a Unix socket that answers the protocol's first
/// exchange within a second in all: the one DBUS_SESSION_BUS_ADDRESS names (with one line
/// where it does not answer), the runtime folder's socket, or the one that dbus-launch started
/// for this display earlier, recorded in a small regular file under HOME, whose recorded daemon
/// still serves it. Otherwise it tells libdbus there is none. Call before the QApplication is
/// created.
void useOnlyARunningSessionBus();

} // namespace riderar
