#include "catalogue/UnitFileRules.h"

#include "common/Numbers.h"

#include <QFile>
#include <QSysInfo>
#include <QtAlgorithms>

#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <vector>

namespace {

inline bool isBlank(QChar c)
{
    return c == u' ';
}

inline bool isBlankOrTab(QChar c)
{
    return c == u' ' || c == u'\t';
}

char16_t upperOf(char16_t c)
{
    if (c < 128)
        return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c;
    const char32_t u = QChar::toUpper(char32_t(c));
    // A mapping that leaves the basic plane would change the length: keep the character.
    return u > 0xFFFF ? c : char16_t(u);
}

} // namespace

// Upper case of n characters from in to out. The ASCII form is a loop the compiler
// vectorises; only texts with other characters take the table lookup.
static void upperInto(const char16_t* in, char16_t* out, qsizetype n)
{
    char16_t any = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = in[i];
        any |= c;
        out[i] = char16_t(c - (char16_t(c - u'a') < 26 ? 32 : 0));
    }
    if (any < 128)
        return;
    for (qsizetype i = 0; i < n; ++i) {
        if (in[i] >= 128)
            out[i] = upperOf(in[i]);
    }
}

QString upperSameLength(QStringView text)
{
    QString out(text.size(), Qt::Uninitialized);
    upperInto(reinterpret_cast<const char16_t*>(text.data()), reinterpret_cast<char16_t*>(out.data()),
              text.size());
    return out;
}

WorkingText::WorkingText(QString text)
    : m_text(std::move(text))
    , m_upper(upperSameLength(m_text))
{
}

void WorkingText::keepBefore(qsizetype position)
{
    position = qBound<qsizetype>(0, position, m_text.size());
    m_text.truncate(position);
    m_upper.truncate(position);
}

void WorkingText::keepAfter(qsizetype position)
{
    const qsizetype from = qBound<qsizetype>(0, position + 1, m_text.size());
    m_text.remove(0, from);
    m_upper.remove(0, from);
}

void WorkingText::blankOut(QStringView piece, qsizetype start)
{
    if (piece.isEmpty())
        return;
    const QStringView text(m_text);
    qsizetype hit = text.indexOf(piece, start);
    if (hit < 0)
        return;
    QString newText;
    QString newUpper;
    newText.reserve(m_text.size());
    newUpper.reserve(m_text.size());
    qsizetype copied = 0;
    while (hit >= 0) {
        newText.append(text.sliced(copied, hit - copied));
        newUpper.append(QStringView(m_upper).sliced(copied, hit - copied));
        newText.append(u' ');
        newUpper.append(u' ');
        copied = hit + piece.size();
        hit = text.indexOf(piece, copied);
    }
    newText.append(text.sliced(copied));
    newUpper.append(QStringView(m_upper).sliced(copied));
    m_text = std::move(newText);
    m_upper = std::move(newUpper);
}

namespace {

// The end of the run of characters above CR that starts at i; src[n] must be 0.
qsizetype ordinaryRunEnd(const char16_t* src, qsizetype i, qsizetype n)
{
#if defined(__SSE2__)
    // Eight characters at a time; characters from U+8000 on compare as negative and
    // end the run, which only sends them through the one-by-one path.
    const __m128i cr = _mm_set1_epi16(short(u'\r'));
    while (i + 8 <= n) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        const unsigned mask = unsigned(_mm_movemask_epi8(_mm_cmpgt_epi16(v, cr)));
        if (mask != 0xFFFFu)
            return i + qCountTrailingZeroBits(~mask & 0xFFFFu) / 2;
        i += 8;
    }
#endif
    while (src[i] > u'\r')
        ++i;
    return qMin(i, n);
}

// Decodes and normalises bytes into text (and, when upper is given, its upper-case
// form in the same pass). Runs of ordinary characters are copied whole; only tabs,
// CRs and LFs are handled one by one.
QString normalise(QByteArrayView bytes, QString* upper)
{
    const qsizetype n = bytes.size() / 2;
    // One buffer per thread: scans read thousands of files one after the other.
    thread_local std::vector<char16_t> src;
    src.resize(size_t(n) + 1);
    if (n > 0)
        std::memcpy(src.data(), bytes.data(), size_t(n) * 2);
    if constexpr (QSysInfo::ByteOrder == QSysInfo::BigEndian) {
        for (qsizetype i = 0; i < n; ++i)
            src[i] = char16_t((src[i] >> 8) | (src[i] << 8));
    }
    qsizetype extra = 0;
    for (qsizetype i = 0; i < n; ++i)
        extra += (src[i] == u'\r') * 2 + (src[i] == u'\n');
    QString out(n + extra, Qt::Uninitialized);
    char16_t* t = reinterpret_cast<char16_t*>(out.data());
    char16_t* u = nullptr;
    if (upper) {
        *upper = QString(n + extra, Qt::Uninitialized);
        u = reinterpret_cast<char16_t*>(upper->data());
    }
    src[n] = 0; // stops the run search below
    qsizetype o = 0;
    qsizetype i = 0;
    while (i < n) {
        const qsizetype j = ordinaryRunEnd(src.data(), i, n);
        if (j > i) {
            std::memcpy(t + o, src.data() + i, size_t(j - i) * 2);
            if (u)
                upperInto(src.data() + i, u + o, j - i);
            o += j - i;
            i = j;
            continue;
        }
        const char16_t c = src[i++];
        const auto put = [&](char16_t ch) {
            t[o] = ch;
            if (u)
                u[o] = ch;
            ++o;
        };
        switch (c) {
        case u'\t':
            put(u' ');
            break;
        case u'\r':
            // CR -> CR LF, then that LF -> CR LF.
            put(u'\r');
            put(u'\r');
            put(u'\n');
            break;
        case u'\n':
            put(u'\r');
            put(u'\n');
            break;
        default:
            put(c);
            if (u)
                u[o - 1] = upperOf(c);
        }
    }
    return out;
}

} // namespace

QString unitTextFromBytes(QByteArrayView bytes)
{
    return normalise(bytes, nullptr);
}

WorkingText WorkingText::fromBytes(QByteArrayView bytes)
{
    WorkingText w;
    w.m_text = normalise(bytes, &w.m_upper);
    return w;
}

std::optional<QString> readUnitText(const QString& path)
{
    const UserFileRead read = readUserFile(path);
    if (!read.ok())
        return std::nullopt;
    return unitTextFromBytes(read.bytes);
}

void cutDescription(WorkingText& text)
{
    qsizetype p = text.text().lastIndexOf(u"Description (");
    if (p < 0)
        p = text.text().lastIndexOf(u"Description ");
    if (p >= 0)
        text.keepBefore(p);
}

void removeComments(WorkingText& text, CommentEnd end)
{
    qsizetype from = 0;
    for (;;) {
        const qsizetype p = text.upper().indexOf(u"COMMENT", from);
        if (p < 0)
            return;
        qsizetype e = text.text().indexOf(u')', p + 1);
        if (e < 0) {
            e = end == CommentEnd::LineFeed ? text.text().indexOf(u'\n', p + 1)
                                            : text.text().indexOf(u"\r\n", p + 1);
        }
        // No end here means none for any later COMMENT either: nothing more goes.
        if (e < 0)
            return;
        const QString piece = text.text().mid(p, e - p + 1);
        // No copy of the piece can start before p: every COMMENT before it is gone.
        text.blankOut(piece, p);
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
    return findKeyword(text, keyword, start, keyword, keyword);
}

KeywordHit findKeyword(const WorkingText& text, QStringView keyword, qsizetype start,
                       QStringView afterBadStart, QStringView afterBadBracket)
{
    const QStringView upper(text.upper());
    const qsizetype n = upper.size();
    if (start < 0)
        start = 0;
    qsizetype p = start <= n ? upper.indexOf(keyword, start) : -1;
    if (p < 0)
        return {KeywordResult::NotFound};
    QStringView current = keyword;
    int rejections = 0;
    for (;;) {
        const qsizetype lastLetter = p + trimBlanks(current).size() - 1;

        // Only blanks may stand before the keyword on its line.
        qsizetype b = p - 1;
        while (b >= 0 && isBlankOrTab(upper[b]))
            --b;
        const bool startOk = b >= 0 && upper[b] == u'\n';

        qsizetype q = -1;
        bool bracketOk = false;
        if (startOk) {
            qsizetype a = lastLetter + 1;
            while (a < n && isBlankOrTab(upper[a]))
                ++a;
            if (a < n && upper[a] == u'(') {
                q = a;
                bracketOk = true;
            } else {
                q = upper.indexOf(u'(', a);
                if (q < 0)
                    return {KeywordResult::Error};
            }
        }
        if (startOk && bracketOk)
            return {KeywordResult::Found, p, q};

        if (++rejections > kKeywordRejectionLimit)
            return {KeywordResult::Error};
        if (!startOk) {
            current = afterBadStart;
            p = upper.indexOf(current, p + 1);
        } else {
            current = afterBadBracket;
            p = upper.indexOf(current, q + 1);
        }
        if (p < 0)
            return {KeywordResult::Error};
    }
}

BracketValue bracketValue(const WorkingText& text, qsizetype bracket)
{
    const QString& t = text.text();
    const qsizetype r = t.indexOf(u')', bracket + 1);
    if (r < 0)
        return {QString(), t.size()};
    return {trimBlanks(QStringView(t).sliced(bracket + 1, r - bracket - 1)).toString(), r};
}

QString lineValue(const WorkingText& text, qsizetype bracket)
{
    const QString& t = text.text();
    const qsizetype lf = t.indexOf(u'\n', bracket + 1);
    const qsizetype to = lf < 0 ? t.size() : lf + 1;
    return t.mid(bracket + 1, to - bracket - 1);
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
    if (!v.isEmpty() && (v.back() == u'm' || v.back() == u'M'))
        v = trimBlanks(v.chopped(1));
    const qsizetype lastBlank = v.lastIndexOf(u' ');
    const QStringView number = trimBlanks(lastBlank < 0 ? v : v.sliced(lastBlank + 1));
    return round2(float(leadingNumber(number)));
}

float massValue(QStringView value)
{
    QString v = value.toString();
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
    if (v.indexOf(u')', lastQuote < 0 ? 0 : lastQuote + 1) >= 0) {
        v.chop(1);
        v = trimBlanks(v);
    }
    v.replace(u'"', u' ');
    v = trimBlanks(v);
    return trimBlanks(QStringView(v).left(kDisplayNameLimit)).toString();
}
