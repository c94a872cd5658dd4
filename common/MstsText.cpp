#include "common/MstsText.h"

#include "common/AnsiText.h"
#include "common/MstsLineReader.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

QStringView trimBlanks(QStringView text)
{
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && text[from] == u' ')
        ++from;
    while (to > from && text[to - 1] == u' ')
        --to;
    return text.sliced(from, to - from);
}

QString trimBlanks(const QString& text)
{
    const QStringView trimmed = trimBlanks(QStringView(text));
    return trimmed.size() == text.size() ? text : trimmed.toString();
}

bool unicodeFirstLineTestBytes(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return false;
    int counted = 0;
    for (const char b : bytes) {
        if (b == '\r')
            break;
        if (b != '\0' && ++counted > 32)
            return false;
    }
    return counted == 32;
}

bool unicodeFirstLineTest(const QString& path)
{
    // Only the first line is read, and no more of it than the test needs.
    MstsLineReader reader;
    return reader.open(path) && reader.firstLinePasses();
}

QString decodeUtf16Le(QByteArrayView bytes)
{
    const qsizetype pairs = bytes.size() / 2;
    QString text(pairs, Qt::Uninitialized);
    QChar* out = text.data();
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    for (qsizetype i = 0; i < pairs; ++i)
        out[i] = QChar(char16_t(in[2 * i] | (in[2 * i + 1] << 8)));
    return text;
}

QByteArray makeUnicode(QStringView text)
{
    QByteArray out(text.size() * 2, Qt::Uninitialized);
    char* p = out.data();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        p[2 * i] = char(c & 0xFF);
        p[2 * i + 1] = char(c >> 8);
    }
    return out;
}

QByteArray encodeMstsUnicode(QStringView text)
{
    QByteArray out("\xFF\xFE", 2);
    out += makeUnicode(text);
    return out;
}

WriteResult writeMstsUnicodeFile(const QString& path, QStringView text)
{
    return writeFileAtomically(path, encodeMstsUnicode(text));
}

#ifdef Q_OS_UNIX
namespace {

// Opens a regular file without blocking; -1 for anything else. O_NONBLOCK makes the
// open of a FIFO return at once, and fstat then turns it away.
int openRegularFd(const QString& path, struct stat& st)
{
    const QByteArray name = QFile::encodeName(path);
    if (name.isEmpty())
        return -1;
    int fd;
    do
        fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return -1;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace
#endif

UserFileRead readUserFile(const QString& path, qint64 maxBytes)
{
    UserFileRead out;
#ifdef Q_OS_UNIX
    struct stat st {};
    const int fd = openRegularFd(path, st);
    if (fd < 0)
        return out;
    if (st.st_size > maxBytes) {
        ::close(fd);
        out.failure = ReadFailure::TooLarge;
        return out;
    }
    // Read one byte past the cap at most: a file growing while we read is still caught.
    QByteArray bytes(qsizetype(st.st_size) + 1, Qt::Uninitialized);
    qsizetype got = 0;
    for (;;) {
        if (got == bytes.size()) {
            if (got > maxBytes)
                break;
            bytes.resize(std::min<qint64>(maxBytes + 1, qint64(got) * 2 + 4096));
        }
        const ssize_t n = ::read(fd, bytes.data() + got, size_t(bytes.size() - got));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ::close(fd);
            return out;
        }
        if (n == 0)
            break;
        got += n;
    }
    ::close(fd);
    if (got > maxBytes) {
        out.failure = ReadFailure::TooLarge;
        return out;
    }
    bytes.truncate(got);
    out.bytes = std::move(bytes);
    out.failure = ReadFailure::None;
    return out;
#else
    QFile file;
    if (!openUserFile(file, path))
        return out;
    if (file.size() > maxBytes) {
        out.failure = ReadFailure::TooLarge;
        return out;
    }
    QByteArray bytes = file.read(maxBytes + 1);
    if (file.error() != QFileDevice::NoError)
        return out;
    if (bytes.size() > maxBytes) {
        out.failure = ReadFailure::TooLarge;
        return out;
    }
    out.bytes = std::move(bytes);
    out.failure = ReadFailure::None;
    return out;
#endif
}

bool openUserFile(QFile& file, const QString& path)
{
    if (file.isOpen())
        file.close();
#ifdef Q_OS_UNIX
    struct stat st {};
    const int fd = openRegularFd(path, st);
    if (fd < 0)
        return false;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
#else
    file.setFileName(path);
    return QFileInfo(path).isFile() && file.open(QIODevice::ReadOnly);
#endif
}

ReadResult readWholeFile(const QString& path, qint64 maxBytes)
{
    UserFileRead read = readUserFile(path, maxBytes);
    ReadResult out;
    out.ok = read.ok();
    out.failure = read.failure;
    out.bytes = std::move(read.bytes);
    return out;
}

QStringList splitTextLines(QByteArrayView bytes)
{
    return splitLines(bytes, MstsLineReader::splitRule());
}

std::optional<QStringList> readTextLines(const QString& path, qint64 maxBytes)
{
    const ReadResult read = readWholeFile(path, maxBytes);
    if (!read.ok)
        return std::nullopt;
    return splitTextLines(read.bytes);
}
