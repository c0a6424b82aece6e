#pragma once

#include <QAbstractNativeEventFilter>
#include <QElapsedTimer>

#include <optional>

namespace riderar {

/// When the last key press reached the program from the X server, before anything in the
/// program held it up: with a screen reader, the toolkit's accessibility bridge first asks the
/// screen reader whether it wants the key and hands it to the window only once it has answered.
/// Installed on the application (QCoreApplication::installNativeEventFilter()), and removed as
/// it goes; on another platform it never learns of a key.
class KeyArrival : public QAbstractNativeEventFilter
{
public:
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

    /// Milliseconds since the last key press arrived; none before the first.
    std::optional<qint64> sinceLastPress() const;

private:
    QElapsedTimer m_lastPress;
};

} // namespace riderar
