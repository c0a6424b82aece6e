#include "regularfile.h"

#include <QFile>

#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace riderar {

std::optional<QByteArray> readRegularFile(const QString &path, qint64 limit)
{
    // Without O_NONBLOCK, opening a FIFO waits for a writer, for ever if none comes.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::optional<QByteArray> content;
    struct stat status
    {};
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size <= limit) {
        // /proc files say they are empty: read to the end, one byte past the limit at most.
        QByteArray bytes;
        qsizetype got = 0;
        for (;;) {
            if (got == bytes.size())
                bytes.resize(std::min<qsizetype>(limit + 1, std::max<qsizetype>(4096, got * 2)));
            const ssize_t n =
                ::read(fd, bytes.data() + got, static_cast<std::size_t>(bytes.size() - got));
            if (n < 0)
                break;
            if (n == 0) {
                bytes.truncate(got);
                content = std::move(bytes);
                break;
            }
            got += n;
            if (got > limit)
                break; // grew past the limit while read
        }
    }
    ::close(fd);
    return content;
}

} // namespace riderar
