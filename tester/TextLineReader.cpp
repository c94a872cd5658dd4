#include "tester/TextLineReader.h"

#include "common/AnsiText.h"

#include <QFileInfo>

#include <algorithm>
#include <array>

namespace {
constexpr qint64 kChunk = 64 * 1024;

// The character of each byte, taken once from the program's own 8-bit decoding.
char16_t ansiCharacter(unsigned char byte)
{
    static const std::array<char16_t, 256> table = [] {
        std::array<char16_t, 256> t{};
        for (int b = 0; b < 256; ++b) {
            const char c = char(b);
            t[b] = fromAnsi(QByteArrayView(&c, 1)).at(0).unicode();
        }
        return t;
    }();
    return table[byte];
}
} // namespace

bool TextLineReader::open(const QString& nativePath)
{
    close();
    const QFileInfo info(nativePath);
    if (!info.isFile())
        return false;
    m_file.setFileName(nativePath);
    return m_file.open(QIODevice::ReadOnly);
}

void TextLineReader::close()
{
    if (m_file.isOpen())
        m_file.close();
    m_buffer.clear();
    m_pos = 0;
}

bool TextLineReader::fill()
{
    if (!m_file.isOpen())
        return false;
    if (m_pos > 0) {
        m_buffer.remove(0, m_pos);
        m_pos = 0;
    }
    const QByteArray more = m_file.read(kChunk);
    if (more.isEmpty())
        return false;
    m_buffer.append(more);
    return true;
}

int TextLineReader::peekAt(qsizetype offset)
{
    while (m_pos + offset >= m_buffer.size()) {
        if (!fill())
            return -1;
    }
    return static_cast<unsigned char>(m_buffer.at(m_pos + offset));
}

bool TextLineReader::atEnd()
{
    return peekAt(0) < 0;
}

QString TextLineReader::readLine()
{
    // The bytes up to the CR are taken a stretch of the buffer at a time and decoded
    // straight into the line; files are read whole by the checks, so this is where the
    // time of a run goes.
    QString line;
    qsizetype kept = 0;
    for (;;) {
        if (m_pos >= m_buffer.size() && !fill())
            break;
        const char* data = m_buffer.constData();
        const qsizetype end = m_buffer.size();
        qsizetype stop = m_pos;
        while (stop < end && data[stop] != '\r')
            ++stop;
        const qsizetype room = std::min(stop - m_pos, kMaxLineLength - kept);
        if (room > 0) {
            line.resize(kept + room);
            QChar* out = line.data() + kept;
            for (qsizetype i = m_pos; i < stop && kept < kMaxLineLength; ++i) {
                const auto c = static_cast<unsigned char>(data[i]);
                if (c == 0)
                    continue;
                *out++ = QChar(ansiCharacter(c));
                ++kept;
            }
            line.truncate(kept);
        }
        m_pos = stop;
        if (stop < end) {
            ++m_pos; // the CR
            // Skip the LF of CR LF, also when UTF-16 puts NULs between them.
            qsizetype ahead = 0;
            int next = peekAt(0);
            while (next == 0)
                next = peekAt(++ahead);
            if (next == '\n')
                m_pos += ahead + 1;
            break;
        }
    }
    return line;
}
