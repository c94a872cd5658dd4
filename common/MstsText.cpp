#include "common/MstsText.h"

#include "common/AnsiText.h"

#include <QFile>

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
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // The count only needs the bytes up to the first CR; stop early once more than
    // 32 non-zero bytes have been seen so huge one-line files cost nothing.
    QByteArray head;
    int counted = 0;
    while (!file.atEnd()) {
        const QByteArray chunk = file.read(4096);
        if (chunk.isEmpty())
            break;
        for (const char b : chunk) {
            if (b == '\r')
                return !head.isEmpty() && counted == 32;
            head.append(b);
            if (b != '\0' && ++counted > 32)
                return false;
        }
    }
    return counted == 32;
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

ReadResult readWholeFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return {true, file.readAll()};
}

QStringList splitTextLines(QByteArrayView bytes)
{
    QStringList lines;
    QByteArray line;
    bool pending = false; // bytes other than zeros seen since the last line end
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char b = bytes[i];
        if (b == '\r') {
            lines.append(fromAnsi(line));
            line.clear();
            pending = false;
            qsizetype j = i + 1;
            while (j < n && bytes[j] == '\0')
                ++j;
            if (j < n && bytes[j] == '\n')
                i = j;
            continue;
        }
        if (b == '\0')
            continue;
        line.append(b);
        pending = true;
    }
    if (pending)
        lines.append(fromAnsi(line));
    return lines;
}

std::optional<QStringList> readTextLines(const QString& path)
{
    const ReadResult read = readWholeFile(path);
    if (!read.ok)
        return std::nullopt;
    return splitTextLines(read.bytes);
}
