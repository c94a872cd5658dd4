#include "light/SettingsFileText.h"

#include <QList>

namespace {

const QByteArray kByteOrderMark = "\xEF\xBB\xBF";

bool isLineBreak(char c)
{
    return c == '\n' || c == '\r';
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || isLineBreak(c);
}

bool isSpaceOrTab(char c)
{
    return c == ' ' || c == '\t';
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool isHexDigit(char16_t c)
{
    return c < 0x80 && hexValue(char(c)) >= 0;
}

struct Line {
    qsizetype start = 0;
    qsizetype end = 0;
    qsizetype equals = -1; // the first "=" outside quotes, -1 when none
};

// The next line that holds something, from `pos`; false at the end. Blank lines and
// comments (";" or "#" first) are passed over. A ";" outside quotes ends a line, as a
// comment after a value. Unlike Qt's reader, a quote never runs on over a line break:
// a quote left open by hand would otherwise swallow the lines after it (Qt writes line
// breaks inside values as "\n", so nothing it wrote reads otherwise).
bool nextLine(const QByteArray& bytes, qsizetype& pos, Line& line)
{
    const qsizetype size = bytes.size();
    for (;;) {
        while (pos < size && isBlank(bytes[pos]))
            ++pos;
        if (pos >= size)
            return false;
        if (bytes[pos] != ';' && bytes[pos] != '#')
            break;
        while (pos < size && !isLineBreak(bytes[pos]))
            ++pos;
    }
    line = Line{pos, pos, -1};
    bool inQuotes = false;
    qsizetype i = pos;
    while (i < size) {
        const char c = bytes[i];
        if (isLineBreak(c) || (c == ';' && !inQuotes))
            break;
        ++i;
        if (c == '=' && !inQuotes && line.equals < 0) {
            line.equals = i - 1;
        } else if (c == '"') {
            inQuotes = !inQuotes;
        } else if (c == '\\' && i < size) {
            // An escaped character, or a line break that continues the line.
            const char escaped = bytes[i++];
            if (i < size && isLineBreak(escaped) && isLineBreak(bytes[i]) && bytes[i] != escaped)
                ++i;
        }
    }
    line.end = i;
    pos = i;
    return true;
}

// A section's or a key's name: "%20" and "%U00FC" stand for characters, "\" for "/".
QString unescapedName(QByteArrayView bytes)
{
    const QString text = QString::fromUtf8(bytes);
    QString name;
    name.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        const QChar c = text[i];
        if (c == u'\\') {
            name += u'/';
            ++i;
            continue;
        }
        if (c != u'%' || i + 1 >= text.size()) {
            name += c;
            ++i;
            continue;
        }
        const bool wide = text[i + 1] == u'U';
        const qsizetype first = i + (wide ? 2 : 1);
        const int digits = wide ? 4 : 2;
        bool ok = false;
        const ushort code = first + digits <= text.size() ? text.sliced(first, digits).toUShort(&ok, 16) : 0;
        if (!ok) {
            name += c;
            ++i;
            continue;
        }
        name += QChar(code);
        i = first + digits;
    }
    return name;
}

QString sectionName(QByteArrayView bytes)
{
    if (bytes.compare("general", Qt::CaseInsensitive) == 0)
        return {};
    if (bytes.compare("%general", Qt::CaseInsensitive) == 0)
        return QString::fromLatin1(bytes.sliced(1));
    return unescapedName(bytes);
}

// A value as Qt's settings classes read it: blanks around it dropped, quotes kept out,
// escapes such as "\\", "\"", "\n" or "\x1f" turned into their characters, a leading
// "@@" into "@". Where Qt drops what it does not know, a person's text is kept: an
// unknown escape such as the "\M" of "C:\MSTS" stays as typed, and a comma outside
// quotes is a comma, not the start of a list.
QString unescapedValue(const QByteArray& bytes, qsizetype from, qsizetype to)
{
    QString value;
    bool quoted = false;
    bool inQuotes = false;
    qsizetype i = from;
    while (i < to && isSpaceOrTab(bytes[i]))
        ++i;
    qsizetype keepFrom = 0; // trailing blanks before here were escaped or quoted
    while (i < to) {
        const char c = bytes[i];
        if (c == '\\') {
            if (++i >= to)
                break;
            const char escaped = bytes[i++];
            switch (escaped) {
            case 'a': value += u'\a'; break;
            case 'b': value += u'\b'; break;
            case 'f': value += u'\f'; break;
            case 'n': value += u'\n'; break;
            case 'r': value += u'\r'; break;
            case 't': value += u'\t'; break;
            case 'v': value += u'\v'; break;
            case '"': case '?': case '\'': case '\\': value += QLatin1Char(escaped); break;
            case '\n': case '\r':
                if (i < to && isLineBreak(bytes[i]) && bytes[i] != escaped)
                    ++i;
                break;
            case 'x':
                if (i < to && hexValue(bytes[i]) >= 0) {
                    char16_t code = 0;
                    while (i < to && hexValue(bytes[i]) >= 0)
                        code = char16_t((code << 4) + hexValue(bytes[i++]));
                    value += QChar(code);
                    break;
                }
                value += QStringLiteral("\\x");
                break;
            default:
                if (escaped >= '0' && escaped <= '7') {
                    char16_t code = char16_t(escaped - '0');
                    while (i < to && bytes[i] >= '0' && bytes[i] <= '7')
                        code = char16_t((code << 3) + (bytes[i++] - '0'));
                    value += QChar(code);
                } else {
                    value += u'\\';
                    --i; // the character after it is read as it is
                }
            }
            keepFrom = value.size();
        } else if (c == '"') {
            ++i;
            quoted = true;
            inQuotes = !inQuotes;
            if (!inQuotes) {
                while (i < to && isSpaceOrTab(bytes[i]))
                    ++i;
                keepFrom = value.size();
            }
        } else {
            qsizetype end = i + 1;
            while (end < to && bytes[end] != '\\' && bytes[end] != '"')
                ++end;
            value += QString::fromUtf8(bytes.constData() + i, end - i);
            i = end;
        }
    }
    if (!quoted) {
        while (value.size() > keepFrom && (value.back() == u' ' || value.back() == u'\t'))
            value.chop(1);
    }
    if (value.startsWith(QStringLiteral("@@")))
        return value.sliced(1);
    if (value == QStringLiteral("@Invalid()"))
        return {};
    if (value.startsWith(QStringLiteral("@ByteArray(")) && value.endsWith(u')'))
        return value.sliced(11, value.size() - 12);
    return value;
}

} // namespace

SettingsFileText::SettingsFileText(QByteArray bytes)
    : m_bytes(std::move(bytes))
{
    parse();
}

void SettingsFileText::parse()
{
    qsizetype pos = m_bytes.startsWith(kByteOrderMark) ? kByteOrderMark.size() : 0;
    QString section;
    Line line;
    // Line numbers are counted on as the lines come, so a file of many lines costs no
    // more than its length.
    qsizetype countedTo = 0;
    int lineNumber = 1;
    const QByteArrayView all(m_bytes);
    const auto lineNumberAt = [&](qsizetype at) {
        for (; countedTo < at && countedTo < all.size(); ++countedTo) {
            const char c = all[countedTo];
            if (c == '\n' || (c == '\r' && (countedTo + 1 >= all.size() || all[countedTo + 1] != '\n')))
                ++lineNumber;
        }
        return lineNumber;
    };
    while (nextLine(m_bytes, pos, line)) {
        const QByteArrayView text = QByteArrayView(m_bytes).sliced(line.start, line.end - line.start);
        if (text.startsWith('[')) {
            // A section whose "]" is missing still names its section, as for Qt.
            const qsizetype close = text.indexOf(']');
            section = sectionName(text.sliced(1, (close < 0 ? text.size() : close) - 1).trimmed());
            m_sections.append({section, line.end});
            continue;
        }
        if (line.equals < 0) {
            m_linesWithoutKey.append({lineNumberAt(line.start), text.trimmed().toByteArray()});
            continue;
        }
        const QString name = unescapedName(QByteArrayView(m_bytes).sliced(line.start, line.equals - line.start).trimmed());
        const QString key = section.isEmpty() ? name : section + u'/' + name;
        qsizetype valueStart = line.equals + 1;
        while (valueStart < line.end && isSpaceOrTab(m_bytes[valueStart]))
            ++valueStart;
        qsizetype valueEnd = line.end;
        while (valueEnd > valueStart && isSpaceOrTab(m_bytes[valueEnd - 1]))
            --valueEnd;
        m_values.insert(key, unescapedValue(m_bytes, line.equals + 1, line.end));
        m_keyLines.append({section, key, valueStart, valueEnd, line.end});
    }
}

qsizetype SettingsFileText::endOfPhysicalLine(qsizetype from) const
{
    qsizetype pos = from;
    while (pos < m_bytes.size() && !isLineBreak(m_bytes[pos]))
        ++pos;
    if (pos < m_bytes.size())
        pos += m_bytes[pos] == '\r' && pos + 1 < m_bytes.size() && m_bytes[pos + 1] == '\n' ? 2 : 1;
    return pos;
}

QByteArray SettingsFileText::lineEnding() const
{
    if (m_bytes.contains("\r\n"))
        return "\r\n";
    // A file of carriage returns alone keeps them: a line feed after one would pair
    // with it where a line goes on after a "\\".
    if (!m_bytes.contains('\n') && m_bytes.contains('\r'))
        return "\r";
    return "\n";
}

// Whether `changed` holds `text` under `key` and every other value as this file does.
bool SettingsFileText::readsAsWith(const QByteArray& changed, const QString& key, const QString& text) const
{
    const QHash<QString, QString> after = SettingsFileText(changed).values();
    if (after.value(key) != text || !after.contains(key))
        return false;
    if (after.size() != m_values.size() + (m_values.contains(key) ? 0 : 1))
        return false;
    for (auto value = m_values.constBegin(); value != m_values.constEnd(); ++value) {
        if (value.key() != key && after.value(value.key()) != value.value())
            return false;
    }
    return true;
}

std::optional<QByteArray> SettingsFileText::withValue(const QString& section, const QString& name,
                                                     const QString& text) const
{
    const QString key = section.isEmpty() ? name : section + u'/' + name;
    const QByteArray value = escapedValue(text);
    for (qsizetype i = m_keyLines.size() - 1; i >= 0; --i) {
        const KeyLine& line = m_keyLines[i];
        if (line.key != key)
            continue;
        if (m_values.value(key) == text)
            return m_bytes;
        QByteArray changed = m_bytes;
        changed.replace(line.valueStart, line.valueEnd - line.valueStart, value);
        if (readsAsWith(changed, key, text))
            return changed;
        return std::nullopt;
    }

    const QByteArray eol = lineEnding();
    const QByteArray newLine = escapedName(name) + '=' + value + eol;
    // Where the line before ends in "\\", a new line put straight after it would be
    // read as part of it; an empty line between ends it. Of the ways to end it, the
    // first that keeps every value is taken: a carriage return followed by a line
    // feed would go on as one line break after the "\\".
    const QByteArray separators[] = {QByteArray(), eol, "\r\n", "\r", "\n"};
    for (const QByteArray& separator : separators) {
        const QByteArray changed = withNewLine(section, separator, newLine, eol);
        if (readsAsWith(changed, key, text))
            return changed;
    }
    return std::nullopt;
}

QByteArray SettingsFileText::withNewLine(const QString& section, const QByteArray& separator, const QByteArray& newLine,
                                         const QByteArray& eol) const
{
    QByteArray changed = m_bytes;
    const bool endsOpen = !changed.isEmpty() && !isLineBreak(changed.back());
    // A new value goes after the last value of the section's last block, so that a
    // comment closing the block stays where it was.
    for (qsizetype s = m_sections.size() - 1; s >= 0; --s) {
        if (m_sections[s].section != section)
            continue;
        const qsizetype blockEnd = s + 1 < m_sections.size() ? m_sections[s + 1].lineEnd : m_bytes.size() + 1;
        qsizetype anchor = m_sections[s].lineEnd;
        for (const KeyLine& line : m_keyLines) {
            if (line.lineEnd > anchor && line.lineEnd < blockEnd)
                anchor = line.lineEnd;
        }
        const qsizetype at = endOfPhysicalLine(anchor);
        changed.insert(at, (at == changed.size() && endsOpen ? eol : QByteArray()) + separator + newLine);
        return changed;
    }

    if (endsOpen)
        changed += eol;
    changed += separator;
    if (!changed.startsWith(kByteOrderMark) ? !changed.trimmed().isEmpty()
                                            : !changed.sliced(kByteOrderMark.size()).trimmed().isEmpty())
        changed += eol; // a blank line between sections, as Qt writes them
    QByteArray header = escapedName(section);
    if (header.isEmpty())
        header = "General";
    else if (header.compare("general", Qt::CaseInsensitive) == 0)
        header.prepend('%');
    changed += '[' + header + ']' + eol + newLine;
    return changed;
}

QByteArray SettingsFileText::escapedName(const QString& name)
{
    QByteArray bytes;
    bytes.reserve(name.size() * 3 / 2);
    for (const QChar c : name) {
        const char16_t code = c.unicode();
        if (code == u'/') {
            bytes += '\\';
        } else if ((code >= u'a' && code <= u'z') || (code >= u'A' && code <= u'Z') || (code >= u'0' && code <= u'9')
                   || code == u'_' || code == u'-' || code == u'.') {
            bytes += char(code);
        } else if (code <= 0xFF) {
            bytes += '%' + QByteArray::number(code, 16).toUpper().rightJustified(2, '0');
        } else {
            bytes += "%U" + QByteArray::number(code, 16).toUpper().rightJustified(4, '0');
        }
    }
    return bytes;
}

QByteArray SettingsFileText::escapedValue(const QString& text)
{
    // A text that starts with "@" would read as one of Qt's typed values.
    const QString plain = text.startsWith(u'@') ? u'@' + text : text;
    QByteArray bytes;
    bytes.reserve(plain.size() * 3 / 2);
    bool needsQuotes = false;
    bool escapeNextHexDigit = false; // "\x1" followed by "f" would read as "\x1f"
    for (qsizetype i = 0; i < plain.size(); ++i) {
        const char16_t code = plain[i].unicode();
        if (code == u';' || code == u',' || code == u'=')
            needsQuotes = true;
        if (escapeNextHexDigit && isHexDigit(code)) {
            bytes += "\\x" + QByteArray::number(code, 16);
            continue;
        }
        escapeNextHexDigit = false;
        switch (code) {
        case u'\0': bytes += "\\0"; escapeNextHexDigit = true; break;
        case u'\a': bytes += "\\a"; break;
        case u'\b': bytes += "\\b"; break;
        case u'\f': bytes += "\\f"; break;
        case u'\n': bytes += "\\n"; break;
        case u'\r': bytes += "\\r"; break;
        case u'\t': bytes += "\\t"; break;
        case u'\v': bytes += "\\v"; break;
        case u'"': case u'\\': bytes += '\\'; bytes += char(code); break;
        default:
            if (code <= 0x1F) {
                bytes += "\\x" + QByteArray::number(code, 16);
                escapeNextHexDigit = true;
            } else if (code < 0x80) {
                bytes += char(code);
            } else {
                // A character outside ASCII as UTF-8, a surrogate pair as one character.
                const qsizetype length = plain[i].isHighSurrogate() && i + 1 < plain.size()
                        && plain[i + 1].isLowSurrogate() ? 2 : 1;
                bytes += plain.sliced(i, length).toUtf8();
                i += length - 1;
            }
        }
    }
    if (needsQuotes || bytes.startsWith(' ') || bytes.endsWith(' ')) {
        bytes.prepend('"');
        bytes += '"';
    }
    return bytes;
}
