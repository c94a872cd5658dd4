// libFuzzer target: the unit file reading rules and one engine and one wagon read on
// a buffer. The first byte picks how the rest becomes file bytes, so plain ASCII
// inputs (and the dictionary) reach the keyword steps behind the first-line test.
#include "catalogue/UnitFileRules.h"
#include "catalogue/UnitScan.h"
#include "common/MstsText.h"

#include <cstdint>
#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

void checkOutcome(const UnitFileOutcome& o, const QString& extension)
{
    for (const QString& block : o.blocks)
        check(block.endsWith(QStringLiteral("\r\n")) && block.contains(QStringLiteral("Folder ")));
    if (!o.added) {
        check(o.unit == UnitRecord());
        return;
    }
    const UnitRecord& u = o.unit;
    check(u.fileName.endsWith(extension));
    check(u.fileName.compare(QStringLiteral("loco") + extension, Qt::CaseInsensitive) == 0);
    check(u.displayName.size() <= kDisplayNameLimit);
    for (const QString& c : {u.frontCoupler, u.rearCoupler})
        check(c == u"A" || c == u"B" || c == u"C" || c == u"?");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t mode = data[0];
    const QByteArray rest(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    QByteArray bytes;
    if (mode & 1) {
        // The rest as 8-bit text, widened to an MSTS Unicode file with its header.
        bytes = encodeMstsUnicode(QString::fromLatin1(kMstsHeader) + QStringLiteral("\r\n")
                                  + QString::fromLatin1(rest));
    } else {
        bytes = rest;
    }

    const UnitFileOutcome engine = readEngineBytes(QStringLiteral("loco.eng"), QStringLiteral("/x/TRAINSET/LOCO"),
                                                   bytes, (mode & 2) != 0);
    checkOutcome(engine, QStringLiteral(".eng"));
    const UnitFileOutcome wagon = readWagonBytes(QStringLiteral("loco.wag"), QStringLiteral("/x/TRAINSET/LOCO"),
                                                 bytes, (mode & 2) != 0);
    checkOutcome(wagon, QStringLiteral(".wag"));

    // The rules on their own, from any start.
    WorkingText text(unitTextFromBytes(bytes));
    // The keyword search without a copy finds what a search in the upper-case copy finds.
    {
        const QString upper = upperSameLength(text.text());
        check(upper.size() == text.size());
        for (const char16_t* keyword : {u"COMMENT", u"SIZE", u"TYPE ", u"I", u".CVF"}) {
            const qsizetype from = qsizetype(mode) % (text.size() + 1);
            check(indexOfUpper(text.text(), keyword, from) == upper.indexOf(keyword, from));
        }
    }
    cutDescription(text);
    removeComments(text, (mode & 4) ? CommentEnd::LineFeed : CommentEnd::CarriageReturnPair);
    removeCouplingKeywords(text);
    const qsizetype start = text.size() ? qsizetype(mode) % (text.size() + 1) : 0;
    for (const char16_t* keyword : {u"WAGON", u"TYPE ", u"NAME", u"SIZE", u"MASS"}) {
        const KeywordHit hit = findKeyword(text, keyword, start);
        if (!hit.found())
            continue;
        check(hit.position >= start && hit.bracket > hit.position && text.text()[hit.bracket] == u'(');
        const BracketValue v = bracketValue(text, hit.bracket);
        check(v.end > hit.bracket && v.end <= text.size());
        sizeValue(v.value);
        massValue(v.value);
        couplerCode(v.value);
        check(nameValue(lineValue(text, hit.bracket)).size() <= kDisplayNameLimit);
        wagonLineName(lineValue(text, hit.bracket));
        WorkingText rest = text;
        rest.keepAfter(v.end);
    }
    return 0;
}
