// libFuzzer target over the MSTS text module (its line and statement readers), the path resolver and the consist
// chooser's line rules. The first byte picks what the rest is fed to; each part checks
// the promises the rest of the program relies on.
#include "common/MstsLineReader.h"
#include "common/MstsPath.h"
#include "common/MstsText.h"
#include "consist/ConsistChooser.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

struct World {
    QTemporaryDir dir;
    QString msts;
    QString unit;
    World()
    {
        msts = QDir::cleanPath(dir.path()) + QStringLiteral("/Msts");
        unit = msts + QStringLiteral("/TRAINS/TRAINSET/Unit");
        QDir().mkpath(unit + QStringLiteral("/SOUND"));
        QDir().mkpath(msts + QStringLiteral("/SOUND"));
        QFile(unit + QStringLiteral("/SOUND/a.sms")).open(QIODevice::WriteOnly);
        QFile(dir.path() + QStringLiteral("/outside.sms")).open(QIODevice::WriteOnly);
        MstsPath::setInstallationRoot(msts);
    }
};

void check(bool ok)
{
    if (!ok)
        std::abort();
}

void readers(QByteArrayView bytes)
{
    const QStringList split = splitTextLines(bytes);
    for (const QString& line : split)
        check(line.size() <= MstsLineReader::kMaxLineLength);
    for (const MstsLineReader::Options& rule :
         {MstsLineReader::testerRule(), MstsLineReader::consistRule(), MstsLineReader::splitRule()}) {
        // Through a device in small pieces and from memory: the same lines.
        QByteArray copy = bytes.toByteArray();
        QBuffer buffer(&copy);
        buffer.open(QIODevice::ReadOnly);
        MstsLineReader fromDevice(rule);
        fromDevice.attach(buffer);
        const QStringList fromMemory = splitLines(bytes, rule);
        QStringList lines;
        QString line;
        while (fromDevice.next(line) == MstsLineReader::Next::Line) {
            check(line.size() <= MstsLineReader::kMaxLineLength);
            lines.append(line);
        }
        check(lines == fromMemory);
        if (rule.lastLine == MstsLineReader::LastLine::NeedsCharacters)
            check(lines == split);
    }
    MstsLineReader first;
    first.attachBytes(bytes);
    check(first.firstLinePasses() == unicodeFirstLineTestBytes(bytes));
    (void)decodeUtf16Le(bytes);
}

// The statement reader: every statement lies inside its parent, its span runs from its
// keyword to its own ")", and the bounds hold.
void statementReader(QByteArrayView bytes)
{
    const QString text = mstsStatementText(bytes);
    const MstsStatements read = MstsStatements::read(text);
    check(read.tokens().size() <= MstsStatements::kMaxTokens);
    for (int s = 0; s < read.statements().size(); ++s) {
        const MstsStatements::Statement& statement = read.statements()[s];
        check(statement.depth < MstsStatements::kMaxDepth);
        check(read.begin(s) <= read.end(s) && read.end(s) <= text.size());
        check(read.inside(s).size() <= read.end(s) - read.begin(s));
        if (statement.close >= 0)
            check(text[read.end(s) - 1] == u')');
        if (statement.parent >= 0) {
            check(read.begin(statement.parent) <= read.begin(s) && read.end(s) <= read.end(statement.parent));
            check(statement.depth == read.statements()[statement.parent].depth + 1);
        }
    }
    check(read.isWhole() == (read.problem() == MstsStatements::Problem::None));
}

void chooserLines(QByteArrayView bytes)
{
    for (const QString& line : splitTextLines(bytes)) {
        const std::optional<QString> value = ConsistChooser::descriptionOfLine(line);
        if (value)
            check(value->size() <= line.size());
        const QString listLine = ConsistChooser::consistListLine(line, int(line.size() % 23));
        check(listLine.startsWith(line));
    }
}

void resolver(const World& world, QByteArrayView bytes)
{
    const QString reference = QString::fromLatin1(bytes.data(), bytes.size());
    for (const QString& base : {world.unit, world.unit + QStringLiteral("/SOUND"), world.msts}) {
        const MstsPath::Resolved r = MstsPath::resolve(base, reference);
        if (r.found()) {
            // Nothing outside the MSTS folder is ever found from inside it.
            check(r.path == world.msts || r.path.startsWith(world.msts + u'/'));
        }
    }
    (void)MstsPath::toMsts(MstsPath::toNative(reference));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static World world;
    if (size == 0)
        return 0;
    const QByteArrayView rest(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    switch (data[0] % 4) {
    case 0:
        readers(rest);
        break;
    case 3:
        statementReader(rest);
        break;
    case 1:
        chooserLines(rest);
        break;
    default:
        resolver(world, rest);
        break;
    }
    return 0;
}
