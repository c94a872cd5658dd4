#include "tester/TextLineReader.h"

#include "common/AnsiText.h"

#include <QFileInfo>

namespace {
constexpr qint64 kChunk = 64 * 1024;
}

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
    QByteArray bytes;
    for (;;) {
        const int c = peekAt(0);
        if (c < 0)
            break;
        ++m_pos;
        if (c == '\r') {
            // Skip the LF of CR LF, also when UTF-16 puts NULs between them.
            qsizetype ahead = 0;
            int next = peekAt(0);
            while (next == 0)
                next = peekAt(++ahead);
            if (next == '\n')
                m_pos += ahead + 1;
            break;
        }
        if (c == 0)
            continue;
        if (bytes.size() < TextLineReader::kMaxLineLength)
            bytes.append(char(c));
    }
    return fromAnsi(bytes);
}
