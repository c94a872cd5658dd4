#include "common/MstsLineReader.h"

#include "common/AnsiText.h"
#include "common/MstsText.h"

#include <QIODevice>

#include <algorithm>
#include <array>
#include <cstring>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <unistd.h>
#endif

namespace {

constexpr qint64 kChunk = 64 * 1024;

// The character of each byte, taken once from the program's own 8-bit decoding.
const std::array<char16_t, 256>& ansiTable()
{
    static const std::array<char16_t, 256> table = [] {
        std::array<char16_t, 256> t{};
        QByteArray all(256, '\0');
        for (int b = 0; b < 256; ++b)
            all[b] = char(b);
        const QString text = fromAnsi(all);
        for (int b = 0; b < 256; ++b)
            t[b] = text.size() == 256 ? text[b].unicode() : char16_t(b);
        return t;
    }();
    return table;
}

} // namespace

bool MstsLineReader::open(const QString& path)
{
    close();
#ifdef Q_OS_UNIX
    m_fd = openUserFileDescriptor(path, &m_fileSize);
    return m_fd >= 0;
#else
    if (!openUserFile(m_file, path))
        return false;
    m_device = &m_file;
    m_fileSize = m_file.size();
    return true;
#endif
}

void MstsLineReader::attach(QIODevice& device)
{
    close();
    m_device = &device;
}

void MstsLineReader::attachBytes(QByteArrayView bytes)
{
    close();
    m_memory = true;
    m_data = bytes.data();
    m_size = std::min<qint64>(bytes.size(), m_options.maxBytes);
}

QString MstsLineReader::errorString() const
{
    return m_device ? m_device->errorString() : QString();
}

void MstsLineReader::reset()
{
    m_device = nullptr;
    m_memory = false;
    m_buffer.clear();
    m_data = nullptr;
    m_size = 0;
    m_pos = 0;
    m_readTotal = 0;
    m_modeSettled = false;
    m_utf16 = false;
    m_pendingEmpty = false;
    m_refused = false;
}

void MstsLineReader::close()
{
    if (m_file.isOpen())
        m_file.close();
#ifdef Q_OS_UNIX
    if (m_fd >= 0)
        ::close(m_fd);
#endif
    m_fd = -1;
    m_fileSize = 0;
    m_fdAtEnd = false;
    reset();
}

qint64 MstsLineReader::readFd(char* into, qint64 want)
{
#ifdef Q_OS_UNIX
    for (;;) {
        const ssize_t n = ::read(m_fd, into, size_t(want));
        if (n < 0 && errno == EINTR)
            continue;
        // A regular file gives less than asked only at its end, so no further read
        // is needed to learn that.
        if (n < want)
            m_fdAtEnd = true;
        return n;
    }
#else
    Q_UNUSED(into);
    Q_UNUSED(want);
    return -1;
#endif
}

bool MstsLineReader::fill()
{
    const bool fromFd = m_fd >= 0;
    if (m_memory || (!m_device && !fromFd) || m_readTotal >= m_options.maxBytes || (fromFd && m_fdAtEnd))
        return false;
    if (m_pos > 0) {
        m_buffer.remove(0, m_pos);
        m_pos = 0;
    }
    const qsizetype kept = m_buffer.size();
    qint64 want = std::min(kChunk, m_options.maxBytes - m_readTotal);
    // The first read of a small file asks for one byte more than it holds, so its
    // end shows in that read.
    if (fromFd && m_readTotal == 0 && m_fileSize < want)
        want = m_fileSize + 1;
    m_buffer.resize(kept + want);
    const qint64 got = fromFd ? readFd(m_buffer.data() + kept, want) : m_device->read(m_buffer.data() + kept, want);
    m_buffer.resize(kept + std::max<qint64>(got, 0));
    m_data = m_buffer.constData();
    m_size = m_buffer.size();
    if (got <= 0)
        return false;
    m_readTotal += got;
    if (m_pause)
        m_pause();
    return true;
}

bool MstsLineReader::haveUnit()
{
    while (m_size - m_pos < unitBytes()) {
        if (!fill())
            return false;
    }
    return true;
}

int MstsLineReader::peekUnit() const
{
    const auto* p = reinterpret_cast<const uchar*>(m_data) + m_pos;
    return m_utf16 ? (p[0] | (p[1] << 8)) : p[0];
}

void MstsLineReader::settleMode()
{
    if (m_modeSettled)
        return;
    m_modeSettled = true;
    if (m_options.characters != Characters::Utf16WhenMarked)
        return;
    while (m_size - m_pos < 2 && fill()) {
    }
    m_utf16 = m_size - m_pos >= 2 && uchar(m_data[m_pos]) == 0xFF && uchar(m_data[m_pos + 1]) == 0xFE;
}

qsizetype MstsLineReader::lineEnd(qsizetype end) const
{
    const auto* data = reinterpret_cast<const uchar*>(m_data);
    if (!m_utf16) {
        for (qsizetype i = m_pos; i < end; ++i)
            if (data[i] == '\r' || data[i] == '\n')
                return i;
        return end;
    }
    for (qsizetype i = m_pos; i + 1 < end; i += 2)
        if ((data[i] == '\r' || data[i] == '\n') && data[i + 1] == 0)
            return i;
    return end;
}

void MstsLineReader::skipLineFeed()
{
    // NULs between the CR and its LF are read here and not kept: they would be dropped
    // from the next line anyway, and a long run of them must not pile up.
    bool sawNul = false;
    while (haveUnit()) {
        const int unit = peekUnit();
        if (unit == 0) {
            sawNul = true;
            m_pos += unitBytes();
            continue;
        }
        if (unit == '\n')
            m_pos += unitBytes();
        return;
    }
    if (sawNul && m_options.lastLine == LastLine::AnyBytes)
        m_pendingEmpty = true;
}

MstsLineReader::Next MstsLineReader::next(QString& line)
{
    // Emptied, not released: a caller that reads line after line into one string
    // keeps its buffer.
    line.truncate(0);
    if (m_refused || !isOpen())
        return Next::End;
    settleMode();
    if (m_pendingEmpty) {
        m_pendingEmpty = false;
        return Next::Line;
    }
    if (!haveUnit())
        return Next::End;

    const auto& table = ansiTable();
    const bool refuse = m_options.overlong == Overlong::Refuse;
    bool sawCharacter = false;
    qsizetype kept = 0;
    for (;;) {
        if (!haveUnit()) {
            // The file ends without a CR.
            line.truncate(kept);
            if (m_options.lastLine == LastLine::NeedsCharacters && !sawCharacter)
                return Next::End;
            return Next::Line;
        }
        const auto* data = reinterpret_cast<const uchar*>(m_data);
        const qsizetype ub = unitBytes();
        const qsizetype end = m_pos + (m_size - m_pos) / ub * ub;
        // The stretch up to the CR (or the end of what is buffered).
        qsizetype stop;
        if (m_options.lineFeedEndsLine) {
            stop = lineEnd(end);
        } else if (!m_utf16) {
            const void* cr = std::memchr(data + m_pos, '\r', size_t(end - m_pos));
            stop = cr ? static_cast<const uchar*>(cr) - data : end;
        } else {
            // A CR byte that starts a unit and is followed by 0; memchr finds the
            // candidates far faster than a walk over the units.
            stop = end;
            for (qsizetype from = m_pos; from < end;) {
                const void* cr = std::memchr(data + from, '\r', size_t(end - from));
                if (!cr)
                    break;
                const qsizetype at = static_cast<const uchar*>(cr) - data;
                if ((at - m_pos) % 2 == 0 && at + 1 < end && data[at + 1] == 0) {
                    stop = at;
                    break;
                }
                from = at + 1;
            }
        }
        const qsizetype units = (stop - m_pos) / ub;
        if (units > 0 && m_utf16 && Q_BYTE_ORDER == Q_LITTLE_ENDIAN && kept + units <= kMaxLineLength) {
            // Whole units copied at once; the NUL units, which no line keeps, taken out
            // afterwards. The line cannot reach its cap here.
            line.resize(kept + units);
            char16_t* const begin = reinterpret_cast<char16_t*>(line.data()) + kept;
            std::memcpy(begin, data + m_pos, size_t(units) * 2);
            char16_t* last = begin + units;
            char16_t* const firstNul = std::find(begin, last, char16_t(0));
            if (firstNul != last)
                last = std::remove(firstNul, last, char16_t(0));
            if (last != begin)
                sawCharacter = true;
            kept += last - begin;
            line.truncate(kept);
        } else if (units > 0 && !m_utf16 && kept + units <= kMaxLineLength) {
            // Bytes through the table, NULs dropped, without a branch per byte: the
            // tester reads UTF-16 files this way, half their bytes NULs.
            line.resize(kept + units);
            char16_t* const out = reinterpret_cast<char16_t*>(line.data());
            const qsizetype before = kept;
            for (qsizetype i = m_pos; i < stop; ++i) {
                const char16_t c = table[data[i]];
                out[kept] = c;
                kept += c != 0;
            }
            if (kept != before)
                sawCharacter = true;
            line.truncate(kept);
        } else if (units > 0) {
            const qsizetype room = std::min(units, kMaxLineLength - kept);
            line.resize(kept + room);
            char16_t* out = reinterpret_cast<char16_t*>(line.data());
            qsizetype i = m_pos;
            for (; i < stop; i += ub) {
                const char16_t c = m_utf16 ? char16_t(data[i] | (data[i + 1] << 8)) : table[data[i]];
                if (c == 0)
                    continue;
                sawCharacter = true;
                if (kept == kMaxLineLength) {
                    if (refuse) {
                        m_refused = true;
                        line.truncate(kept);
                        return Next::TooLong;
                    }
                    break;
                }
                out[kept++] = c;
            }
            line.truncate(kept);
            // Cut: the rest of the stretch is dropped, but it may still hold a character.
            for (; !sawCharacter && i < stop; i += ub)
                sawCharacter = data[i] != 0 || (m_utf16 && data[i + 1] != 0);
        }
        m_pos = stop;
        if (stop < end) {
            const bool lineFeed = data[stop] == '\n';
            m_pos += ub; // the CR, or an LF alone
            if (!lineFeed)
                skipLineFeed();
            return Next::Line;
        }
    }
}

bool MstsLineReader::atEnd()
{
    if (m_refused || !isOpen())
        return true;
    settleMode();
    if (m_pendingEmpty)
        return false;
    if (m_options.lastLine == LastLine::NeedsCharacters) {
        while (haveUnit() && peekUnit() == 0)
            m_pos += unitBytes();
    }
    return !haveUnit();
}

QString MstsLineReader::readLine()
{
    QString line;
    next(line);
    return line;
}

bool MstsLineReader::firstLinePasses()
{
    if (!isOpen())
        return false;
    settleMode();
    int counted = 0;
    while (haveUnit()) {
        const int unit = peekUnit();
        m_pos += unitBytes();
        if (unit == '\r') {
            skipLineFeed();
            return counted == 32;
        }
        counted += (unit & 0xFF) != 0;
        counted += (unit >> 8) != 0;
        if (counted > 32)
            return false; // no need to read a long first line to its end
    }
    return counted == 32;
}

QStringList splitLines(QByteArrayView bytes, MstsLineReader::Options options)
{
    MstsLineReader reader(options);
    reader.attachBytes(bytes);
    QStringList lines;
    QString line;
    while (reader.next(line) == MstsLineReader::Next::Line)
        lines.append(line);
    return lines;
}

QVector<TextLine> textLines(QStringView text)
{
    QVector<TextLine> lines;
    qsizetype begin = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'\r' && text[i] != u'\n')
            continue;
        lines.append({begin, i});
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        begin = i + 1;
    }
    lines.append({begin, text.size()});
    return lines;
}
