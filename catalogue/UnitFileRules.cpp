/*
 * Reads a unit file's text and picks it apart in a WorkingText. The Description tail and comments
 * are first cut off or blanked. findKeyword then finds a keyword standing first on its line with
 * "(" as the next non-blank, and returns its bracket position. bracketValue or lineValue read from
 * that bracket in the same text, and the value parsers turn the results into sizes, masses,
 * coupler codes and names.
 */
#include "catalogue/UnitFileRules.h"

#include "common/Numbers.h"

#include <QtAlgorithms>

#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The last occurrence of the exact piece, -1 when none. Looks for its first character
// eight at a time from the end: the piece is usually far from it.
qsizetype lastIndexOfExact(QStringView text, QStringView piece)
{
    const qsizetype m = piece.size();
    // An empty piece gives text.size(), and a piece longer than the text gives -1.
    if (m == 0 || m > text.size())
        return m == 0 ? text.size() : -1;
    const char16_t* s = text.utf16();
    const char16_t* k = piece.utf16();
    const auto matches = [&](qsizetype at) { return std::memcmp(s + at, k, size_t(m) * sizeof(char16_t)) == 0; };
    // i is the latest start still to try; each start at or below it leaves room for the whole
    // piece, so matches never reads past the end.
    qsizetype i = text.size() - m; // last possible start
#if defined(__SSE2__)
    const __m128i first = _mm_set1_epi16(short(k[0]));
    // Each round checks the eight starts i-7 to i; starts below 7 are left to the plain loop after
    // it.
    while (i >= 7) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i - 7));
        // The 16-bit compare sets two mask bits per matching character: a hit in lane 3 sets bits
        // 6 and 7.
        unsigned mask = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi16(v, first)));
        while (mask) {
            // The highest set bit belongs to the latest matching lane, so candidates are tried
            // from the end: bit 7 gives lane 3 and at = i - 7 + 3.
            const int top = 31 - qCountLeadingZeroBits(mask); // the high byte of the last hit
            const qsizetype at = i - 7 + top / 2;
            if (matches(at))
                return at;
            // Clears both bits of the lane just tried, so the next earlier hit comes next.
            mask &= ~(3u << (top - 1));
        }
        i -= 8;
    }
#endif
    for (; i >= 0; --i) {
        if (s[i] == k[0] && matches(i))
            return i;
    }
    return -1;
}

} // namespace

// Any read failure gives nullopt.
std::optional<QString> readUnitText(const QString& path)
{
    const UserFileRead read = readUserFile(path);
    if (!read.ok())
        return std::nullopt;
    return unitTextFromBytes(read.bytes);
}

void cutDescription(WorkingText& text)
{
    // Exact letter case; the last "Description (" wins, and only without one does the last
    // "Description " count; everything from there on goes.
    qsizetype p = lastIndexOfExact(text.text(), u"Description (");
    if (p < 0)
        p = lastIndexOfExact(text.text(), u"Description ");
    if (p >= 0)
        text.keepBefore(p);
}

void removeComments(WorkingText& text, CommentEnd end)
{
    qsizetype from = 0;
    for (;;) {
        const qsizetype p = indexOfUpper(text.text(), u"COMMENT", from);
        if (p < 0)
            return;
        // A comment ends at the first ")" after it; without one it ends at the line end, found as
        // LF or CR LF as end chooses.
        qsizetype e = text.text().indexOf(u')', p + 1);
        if (e < 0) {
            e = end == CommentEnd::LineFeed ? text.text().indexOf(u'\n', p + 1)
                                            : text.text().indexOf(u"\r\n", p + 1);
        }
        // No end here means none for any later COMMENT either: nothing more goes.
        if (e < 0)
            return;
        const QString piece = text.text().sliced(p, e - p + 1).toString();
        // No copy of the piece can start before p: every COMMENT before it is gone.
        text.blankOut(piece, p);
        // The search goes on just past the blanked comment.
        from = p + 1;
    }
}

void removeCouplingKeywords(WorkingText& text)
{
    text.blankOut(u"CouplingUniqueType");
    text.blankOut(u"CouplingHasRigidConnection");
}

KeywordHit findKeyword(const WorkingText& text, QStringView keyword, qsizetype start)
{
    // Both retries use the keyword itself.
    return findKeyword(text, keyword, start, keyword, keyword);
}

KeywordHit findKeyword(const WorkingText& text, QStringView keyword, qsizetype start,
                       QStringView afterBadStart, QStringView afterBadBracket)
{
    // Only blanks, tabs, line ends and "(" are looked at around a keyword, and upper
    // casing leaves those as they are: the text itself serves.
    const QStringView t = text.text();
    const qsizetype n = t.size();
    // A negative start counts from 0; a start past the text's end gives NotFound.
    if (start < 0)
        start = 0;
    qsizetype p = start <= n ? indexOfUpper(t, keyword, start) : -1;
    if (p < 0)
        return {KeywordResult::NotFound};
    QStringView current = keyword;
    int rejections = 0;
    for (;;) {
        const qsizetype lastLetter = p + trimBlanks(current).size() - 1;

        // Only blanks may stand before the keyword on its line.
        qsizetype b = p - 1;
        while (b >= 0 && isBlankOrTab(t[b]))
            --b;
        // Needs a line feed before the keyword, so a keyword on the text's first line, with no
        // line end before it, is always rejected.
        const bool startOk = b >= 0 && t[b] == u'\n';

        qsizetype q = -1;
        bool bracketOk = false;
        if (startOk) {
            qsizetype a = lastLetter + 1;
            while (a < n && isBlankOrTab(t[a]))
                ++a;
            // The "(" must be the next non-blank; otherwise the next "(" anywhere is only a point
            // to search on from, and no "(" at all is an Error.
            if (a < n && t[a] == u'(') {
                q = a;
                bracketOk = true;
            } else {
                q = t.indexOf(u'(', a);
                if (q < 0)
                    return {KeywordResult::Error};
            }
        }
        if (startOk && bracketOk)
            return {KeywordResult::Found, p, q};

        if (++rejections > kKeywordRejectionLimit)
            return {KeywordResult::Error};
        // A bad start searches on from one past the hit with afterBadStart; a bad bracket searches
        // on past that "(" with afterBadBracket.
        if (!startOk) {
            current = afterBadStart;
            p = indexOfUpper(t, current, p + 1);
        } else {
            current = afterBadBracket;
            p = indexOfUpper(t, current, q + 1);
        }
        // Only a keyword never found is NotFound: running out of hits after a rejection, e.g. a
        // keyword that occurs once in mid-line, gives Error.
        if (p < 0)
            return {KeywordResult::Error};
    }
}

BracketValue bracketValue(const WorkingText& text, qsizetype bracket)
{
    const QStringView t = text.text();
    const qsizetype r = t.indexOf(u')', bracket + 1);
    // With no ")" the value is empty and the end is the text's size.
    if (r < 0)
        return {QString(), t.size()};
    return {trimBlanks(t.sliced(bracket + 1, r - bracket - 1)).toString(), r};
}

QString lineValue(const WorkingText& text, qsizetype bracket)
{
    const QStringView t = text.text();
    const qsizetype lf = t.indexOf(u'\n', bracket + 1);
    // Runs from after the bracket through the next LF inclusive, or to the text's end.
    const qsizetype to = lf < 0 ? t.size() : lf + 1;
    return t.mid(bracket + 1, to - bracket - 1).toString();
}

QString wagonLineName(QStringView lineValue)
{
    QString s = lineValue.toString();
    for (QChar& c : s) {
        if (c == u'\n' || c == u'\r' || c == u'"')
            c = u' ';
    }
    return trimBlanks(s);
}

float sizeValue(QStringView value)
{
    QStringView v = value;
    // One trailing m is stripped, then the last blank-separated word is read: "3.2 4.1 20.5m"
    // gives 20.5.
    if (!v.isEmpty() && (v.back() == u'm' || v.back() == u'M'))
        v = trimBlanks(v.chopped(1));
    const qsizetype lastBlank = v.lastIndexOf(u' ');
    const QStringView number = trimBlanks(lastBlank < 0 ? v : v.sliced(lastBlank + 1));
    return round2(float(leadingNumber(number)));
}

float massValue(QStringView value)
{
    QString v = value.toString();
    // Quotes become blanks and one trailing t is dropped: "\"80t\"" gives "80t", then "80".
    if (v.contains(u'"')) {
        v.replace(u'"', u' ');
        v = trimBlanks(v);
    }
    if (!v.isEmpty() && (v.back() == u't' || v.back() == u'T'))
        v.chop(1);
    return round2(float(leadingNumber(v)));
}

QString couplerCode(QStringView value)
{
    // Only the exact words match in any case; any other text, extra words included, gives "?".
    const QString u = upperSameLength(value);
    if (u == u"AUTOMATIC")
        return QStringLiteral("A");
    if (u == u"BAR")
        return QStringLiteral("B");
    if (u == u"CHAIN")
        return QStringLiteral("C");
    return QStringLiteral("?");
}

QString nameValue(QStringView lineValue)
{
    QString v = lineValue.toString();
    if (v.endsWith(u'\n'))
        v.chop(1);
    v.replace(u'\r', u' ');
    v = trimBlanks(v);
    const qsizetype lastQuote = v.lastIndexOf(u'"');
    // A ")" after the last quote, or anywhere when there is no quote, drops the last character:
    // "\"Class 37\" )" becomes "Class 37" once the quotes are blanked.
    if (v.indexOf(u')', lastQuote < 0 ? 0 : lastQuote + 1) >= 0) {
        v.chop(1);
        v = trimBlanks(v);
    }
    v.replace(u'"', u' ');
    v = trimBlanks(v);
    // The cut to kDisplayNameLimit can leave a trailing blank, hence the trim after it.
    return trimBlanks(QStringView(v).left(kDisplayNameLimit)).toString();
}
