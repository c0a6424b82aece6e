#pragma once

namespace riderar {

/// Qt needs a UTF-8 character type. When the environment names another locale ("C", or a
/// Latin-1 one), Qt switches to the UTF-8 form of it by itself, and since Qt 6.5 warns about
/// that on standard error at every start. This makes the same switch first, through the
/// environment Qt reads, so the program runs as it would have and the terminal stays quiet.
/// Where no UTF-8 locale can be had, nothing changes and Qt's warning, then a real one, stays.
/// Call before the QApplication is created.
void chooseUtf8CharacterType();

} // namespace riderar
