#pragma once

namespace riderar {

/// From here on, a display that cannot be reached at start-up, or that goes away while the
/// program runs, ends the program with one plain line on standard error, naming the display
/// and the variable to set, and exit status 1. Qt's own reports of it stay off the terminal;
/// without this, Qt aborts with a core dump and advises reinstalling. Call before the
/// QApplication is created.
void reportDisplayErrorsPlainly();

} // namespace riderar
