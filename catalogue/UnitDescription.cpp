/*
 * Builds what the picture and description window shows for one unit. readUnitFile resolves and
 * reads the unit file. descriptionOf walks its text as comma-and-line items to collect an engine's
 * Description block. infoOf scans it line by line for comment and data lines, which commentLine
 * and dataLine reshape. pageFor joins these: engines get description plus info under their display
 * name, wagons only info under their file name, and both get a picture. getDescription and getInfo
 * read the file separately, so an engine's file is read twice and a read error is shown once per
 * read.
 */
#include "catalogue/UnitDescription.h"

#include "common/MstsPath.h"
#include "common/MstsText.h"
#include "common/Questions.h"
#include "common/TextSource.h"
#include "common/UnitRecord.h"

#include <QFile>
#include <QFileInfo>

namespace {

const QString kFileError = QStringLiteral("There has been an error in the file ");

// The data keyword in its own letter case with a blank or a tab before it. A blank
// inside the keyword stands for any run of blanks and tabs, as MSTS reads them
// ("Type\t\t(" as "Type (").
bool holdsDataKeyword(const QString& line, QStringView keyword)
{
    // Each hit is tried in turn; a hit at the line's first character is rejected because nothing
    // stands before it, so "Type (" at column 0 fails while " Type (" passes.
    for (qsizetype at = indexOfKeyword(line, keyword); at >= 0; at = indexOfKeyword(line, keyword, at + 1)) {
        if (at > 0 && isBlankOrTab(line[at - 1]))
            return true;
    }
    return false;
}

// One data line as shown: the keyword, a colon and the value.
QString dataLine(QString line, bool everyTab)
{
    // " Mass ( 80t )" gives " Mass : 80t  ", then trimmed "Mass : 80t"; only the first "(" and the
    // last ")" change.
    const qsizetype open = line.indexOf(u'(');
    if (open >= 0)
        line[open] = u':';
    const qsizetype close = line.lastIndexOf(u')');
    if (close >= 0)
        line[close] = u' ';
    // Without everyTab only the first tab becomes a blank, often the leading indentation; later
    // tabs stay.
    if (everyTab) {
        line.replace(u'\t', u' ');
    } else {
        const qsizetype tab = line.indexOf(u'\t');
        if (tab >= 0)
            line[tab] = u' ';
    }
    return trimBlanks(line);
}

// The author's comment: between the first "(" after COMMENT and the last ")".
QString commentLine(const QString& line)
{
    // Called only for lines that contain COMMENT in some letter case, so keyword is never -1 here.
    const qsizetype keyword = line.indexOf(QStringLiteral("COMMENT"), 0, Qt::CaseInsensitive);
    const qsizetype open = line.indexOf(u'(', keyword + 7);
    // Without a "(" the text starts right after the keyword's seven letters.
    const qsizetype begin = open < 0 ? keyword + 7 : open + 1;
    qsizetype end = line.lastIndexOf(u')');
    // With no ")" after the start, the text runs to the line's end.
    if (end < begin)
        end = line.size();
    QString text = line.mid(begin, end - begin);
    text.replace(QStringLiteral("//*"), QStringLiteral(" "));
    text.replace(u'(', u' ');
    text.replace(u')', u' ');
    return trimBlanks(text);
}

// Comma-and-line delimited items: blanks and tabs before an item are skipped; a quoted
// item runs to the closing quote and the rest up to the next delimiter is dropped.
class ItemReader {
public:
    // Keeps a reference to the text, which must outlive the reader.
    explicit ItemReader(const QString& text) : m_text(text) {}

    bool next(QString& item)
    {
        const qsizetype n = m_text.size();
        // Returns false only at the end, so "a,,b" gives "a", "" and "b", while a trailing comma
        // gives no empty item.
        if (m_pos >= n)
            return false;
        while (m_pos < n && (m_text[m_pos] == u' ' || m_text[m_pos] == u'\t'))
            ++m_pos;
        if (m_pos < n && m_text[m_pos] == u'"') {
            const qsizetype close = m_text.indexOf(u'"', m_pos + 1);
            // An unclosed quote makes the rest of the text one item.
            if (close < 0) {
                item = m_text.mid(m_pos + 1);
                m_pos = n;
                return true;
            }
            item = m_text.mid(m_pos + 1, close - m_pos - 1);
            m_pos = close + 1;
            // Whatever follows the closing quote up to the next delimiter is dropped: "\"x\" y,z"
            // gives "x" and then "z".
            skipPastDelimiter();
            return true;
        }
        const qsizetype start = m_pos;
        while (m_pos < n && !isDelimiter(m_text[m_pos]))
            ++m_pos;
        item = m_text.mid(start, m_pos - start);
        skipDelimiter();
        return true;
    }

private:
    static bool isDelimiter(QChar c) { return c == u',' || c == u'\r' || c == u'\n'; }

    void skipPastDelimiter()
    {
        while (m_pos < m_text.size() && !isDelimiter(m_text[m_pos]))
            ++m_pos;
        skipDelimiter();
    }

    void skipDelimiter()
    {
        if (m_pos >= m_text.size())
            return;
        // CR LF counts as one delimiter, so a Windows line end does not yield an extra empty item.
        if (m_text[m_pos] == u'\r' && m_pos + 1 < m_text.size() && m_text[m_pos + 1] == u'\n')
            m_pos += 2;
        else
            ++m_pos;
    }

    const QString& m_text;
    qsizetype m_pos = 0;
};

} // namespace

QString UnitDescription::pictureFile(const UnitRecord& unit)
{
    // The last four characters (the extension with its dot) are cut off; shorter names, or a unit
    // with no folder, have no picture.
    if (unit.fileName.size() <= 4 || unit.folderPath.isEmpty())
        return {};
    const QString stem = unit.fileName.left(unit.fileName.size() - 4);
    QString last;
    qint64 lastSize = 0;
    // A later existing file replaces an earlier one, so with both .bmp and .jpg present the .jpg
    // is chosen.
    for (const char* extension : {".bmp", ".gif", ".jpg"}) {
        const MstsPath::Resolved r =
            MstsPath::resolve(unit.folderPath, stem + QLatin1String(extension));
        const QFileInfo info(r.path);
        if (!r.found() || !info.isFile())
            continue;
        last = r.path;
        lastSize = info.size();
    }
    return lastSize > 0 ? last : QString();
}

UnitDescription::FileText UnitDescription::readUnitFile(const QString& modelPath,
                                                        const QString& e)
{
    FileText result;
    const MstsPath::Resolved r = MstsPath::resolve(modelPath, e);
    // A name that leads nowhere (or out of the installation) is not opened at all.
    const UserFileRead read = r.found() ? readUserFile(r.path) : UserFileRead();
    // TooLarge has its own message; every other failure, including a name that did not resolve,
    // reports that the file cannot be opened.
    if (!read.ok()) {
        result.error = read.failure == ReadFailure::TooLarge ? QStringLiteral("The file is too large.")
                                                             : QStringLiteral("The file cannot be opened.");
        return result;
    }
    result.ok = true;
    result.text = mstsStatementText(read.bytes);
    return result;
}

UnitDescription::Description UnitDescription::descriptionOf(const QString& content)
{
    Description result;
    bool collecting = false;
    ItemReader reader(content);
    QString item;
    while (reader.next(item)) {
        // found is set only here; a file without this item returns found false with whatever text
        // was collected.
        if (item.contains(QStringLiteral("EngineOperatingProcedures"))) {
            result.found = true;
            break;
        }
        // Lone "+" and ")" items are never added to the text.
        if (item == QStringLiteral("+") || item == QStringLiteral(")"))
            continue;
        if (collecting && !item.isEmpty()) {
            // Items holding the literal escape lose its characters at their end: "Top speed\n"
            // loses two and gains one real line end, and a double escape loses four.
            if (item.contains(QStringLiteral("\\n\\n")))
                result.text += item.chopped(qMin<qsizetype>(4, item.size())) + u'\n';
            else if (item.contains(QStringLiteral("\\n")))
                result.text += item.chopped(2) + u'\n';
            else
                result.text += item;
        }
        // Tested after the item is handled, so the "Description (" item itself is not collected;
        // each later one restarts the text, and the last before EngineOperatingProcedures wins.
        if (containsKeyword(item, u"Description (")) {
            result.text.clear();
            collecting = true;
        }
    }
    if (result.found)
        result.text += u'\n' + separatorLine() + u'\n';
    return result;
}

QString UnitDescription::infoOf(const QString& content)
{
    QString out;
    const QStringList lines = content.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        // Splitting on LF and dropping a CR handles both CR LF and LF files.
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (i == lines.size() - 1 && line.isEmpty())
            break; // the text's own last line end
        const bool hasComment = line.contains(QStringLiteral("COMMENT"), Qt::CaseInsensitive);
        const bool hasMark = line.contains(QStringLiteral("//*"));
        if (hasComment && !hasMark)
            line.truncate(line.indexOf(QStringLiteral("COMMENT"), 0, Qt::CaseInsensitive));
        else if (hasComment && hasMark)
            out += commentLine(line) + u'\n';

        struct DataTest {
            const char16_t* keyword;
            bool everyTab;
        };
        const DataTest tests[] = {
            {u"Type (", true},
            {u"Size (", false},
            {u"Mass (", false},
            {u"MaxPower", false},
            {u"MaxForce", false},
            {u"MaxContinuousForce", false},
            {u"MaxCurrent", false},
        };
        // Tests are not exclusive: each matching keyword outputs the line again, and later tests
        // see the line as already rewritten.
        for (const DataTest& test : tests) {
            if (holdsDataKeyword(line, test.keyword)) {
                line = dataLine(line, test.everyTab);
                out += line + u'\n';
            }
        }
    }
    return out;
}

UnitDescription::Description UnitDescription::getDescription(const QString& modelPath,
                                                             const QString& e)
{
    const FileText file = readUnitFile(modelPath, e);
    if (!file.ok) {
        showMessage(uiText(695, kFileError) + e + u'\n' + file.error, MessageIcon::Critical);
        return {};
    }
    return descriptionOf(file.text);
}

QString UnitDescription::getInfo(const QString& modelPath, const QString& e)
{
    const FileText file = readUnitFile(modelPath, e);
    if (!file.ok) {
        showMessage(uiText(695, kFileError) + e + u'\n' + file.error, MessageIcon::Critical);
        return {};
    }
    return infoOf(file.text);
}

UnitDescription::Page UnitDescription::pageFor(UnitKind kind, const UnitRecord& unit)
{
    Page page;
    if (kind == UnitKind::Engine) {
        page.caption = unit.displayName;
        const Description description = getDescription(unit.folderPath, unit.fileName);
        page.text = description.text;
        page.found = description.found;
    } else {
        page.caption = unit.fileName;
    }
    page.text += getInfo(unit.folderPath, unit.fileName);
    page.picture = pictureFile(unit);
    return page;
}
