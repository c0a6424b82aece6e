#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace riderar {

/// The whole of \a path where it is a regular file of at most \a limit bytes; nothing where it
/// is missing, unreadable, larger, or anything else (a FIFO, a device, a directory, a socket).
/// Opening never waits: a FIFO that no one writes to is refused, not waited on.
std::optional<QByteArray> readRegularFile(const QString &path, qint64 limit);

} // namespace riderar
