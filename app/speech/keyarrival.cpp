#include "keyarrival.h"

#include <QByteArray>

#include <cstdint>

namespace riderar {

bool KeyArrival::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    // An X event begins with its type, whose top bit tells one sent by another client; a key
    // press is type 2 in the X protocol.
    constexpr std::uint8_t keyPress = 2;
    constexpr std::uint8_t typeBits = 0x7f;
    if (message && eventType == "xcb_generic_event_t" &&
        (*static_cast<const std::uint8_t *>(message) & typeBits) == keyPress)
        m_lastPress.start();
    return false;
}

std::optional<qint64> KeyArrival::sinceLastPress() const
{
    if (!m_lastPress.isValid())
        return std::nullopt;
    return m_lastPress.elapsed();
}

} // namespace riderar
