#include "tester/FileTester.h"

#include "common/AppState.h"
#include "common/MstsPath.h"
#include "tester/LineText.h"
#include "tester/TestObserver.h"
#include "tester/TesterFiles.h"
#include "common/MstsLineReader.h"
#include "tester/UnitLineRules.h"
#include <QDir>

using namespace LineText;

namespace {

// The unit folder a consist names, as a native path in the disk's letter case as far
// as it exists.
QString shownTrainsetFolder(const QString& trainsetPath, const QString& folder)
{
    const MstsPath::Resolved r = MstsPath::resolve(trainsetPath, folder);
    return QDir::toNativeSeparators(r.path.isEmpty() ? trainsetPath + u'/' + MstsPath::toNative(folder) : r.path);
}

const QString kSyntaxTag = QStringLiteral("[SYNTAX ERROR]");
const QString kEnterHint1 = QStringLiteral("An incorrect ENTER character can also cause this error, in this case you");
const QString kEnterHint2 = QStringLiteral("won't be able to really see it.");

// The MSTS header line with its byte-order mark reads as exactly 32 characters.
constexpr qsizetype kUnicodeFirstLineLength = 32;

struct ReferenceKind {
    QString keyword;     // "EngineData" / "WagonData"
    QString extension;   // ".eng" / ".wag"
    QString missingTag;  // "[ENGINE FILE MISSING]" / "[WAGON FILE MISSING]"
    QString unitWord;    // "engine" / "wagon"
    QString example;     // for the parenthesis hint
    QString spacedExample;
    bool quotesLineInParenthesisFinding;
};

} // namespace

void FileTester::testThisConsist(const QString& con)
{
    const HoldReports hold(*this);
    m_observer->showCurrentFile(con);
    MstsPath::setInstallationRoot(m_state.paths.mstsPath);
    const QString consistsPath = MstsPath::onDisk(m_state.paths.consistsPath);
    const QString consistsText = QDir::toNativeSeparators(consistsPath);
    const QString trainsetPath = MstsPath::onDisk(m_state.paths.trainsetPath);
    const QString failedPath = MstsPath::join(consistsPath, con);

    MstsLineReader reader(MstsLineReader::testerRule());
    reader.setPause([this] { yieldNow(); }); // a long line or file still lets Stop through
    const MstsPath::Resolved consistFile = TesterFiles::resolve(consistsPath, con);
    if (!consistFile.found() || !reader.open(consistFile.path)) {
        reportFinding(QStringLiteral("[CONSIST FILE MISSING]"), ListType::Missing, FindingLevel::Critical, nullptr, [&] {
            return QStringList{QStringLiteral("The consist file with the name ") + con,
                               QStringLiteral("is missing from the folder "), consistsText};
        });
        m_observer->logFailedConsist(failedPath);
        return;
    }

    bool firstFinding = true;
    // The consist checker quotes its lines as it prepared them, so no line goes through
    // the cleaning of the common finding step.
    auto finding = [&](const QString& tag, ListType type, FindingLevel level, const std::function<QStringList()>& body) {
        reportFinding(tag, type, level, nullptr, body);
        m_observer->logFailedConsist(failedPath);
        if (firstFinding) {
            firstFinding = false;
            logSound(con);
        }
    };

    const QString firstLine = reader.atEnd() ? QString() : reader.readLine();
    if (firstLine.size() != kUnicodeFirstLineLength) {
        finding(kSyntaxTag, ListType::Syntax, FindingLevel::Serious, [&] {
            return QStringList{QStringLiteral("The consist file with the name ") + con,
                               QStringLiteral("isn't in Unicode format."),
                               QStringLiteral("HINT: Edit this file in a text editor and save it as a Unicode file,"),
                               QStringLiteral("overwriting the old file.")};
        });
    }

    const ReferenceKind engineKind{QStringLiteral("EngineData"), QStringLiteral(".eng"), QStringLiteral("[ENGINE FILE MISSING]"),
                                   QStringLiteral("engine"), QStringLiteral("yourloco yourlocofolder"),
                                   QStringLiteral("engine"), true};
    const ReferenceKind wagonKind{QStringLiteral("WagonData"), QStringLiteral(".wag"), QStringLiteral("[WAGON FILE MISSING]"),
                                  QStringLiteral("wagon"), QStringLiteral("yourwagon yourwagonfolder"),
                                  QStringLiteral("wagon"), false};

    QString line;
    // Returns false when the reading of the file stops here.
    auto referenceSteps = [&](const ReferenceKind& kind) -> bool {
        const qsizetype opening = instr(line, u'(');
        const qsizetype closing = instrRev(line, u')');
        if (opening == 0 || closing == 0) {
            finding(kSyntaxTag, ListType::Syntax, FindingLevel::Serious, [&] {
                QStringList body{QStringLiteral("The consist file with the name ") + con,
                                 QStringLiteral("has missing parenthesis in the line \"") + kind.keyword + QStringLiteral("\".")};
                if (kind.quotesLineInParenthesisFinding)
                    body << QStringLiteral("The error was found on this line: ") + line;
                body << QStringLiteral("HINT: Edit this file and search for a line like: ") + kind.keyword
                            + QStringLiteral(" ( ") + kind.example
                     << QStringLiteral("and add the missing parenthesis so it will be like: ") + kind.keyword
                            + QStringLiteral(" ( ") + kind.example + QStringLiteral(" )")
                     << kEnterHint1 << kEnterHint2;
                return body;
            });
            // The reference cannot be told apart from the rest of such a line; the one
            // finding about it is enough.
            return true;
        }
        // A tab parts and ends the values as a blank does; inside quotes it is the value's own.
        const QString t = trimBlanksAndTabs(UnitLineRules::between(line, opening, closing));
        line = t;

        QString name;
        QString folder;
        const qsizetype quotes = t.count(u'"');
        auto missingQuotes = [&] {
            const QString spaced = QStringLiteral("your ") + kind.unitWord;
            finding(kSyntaxTag, ListType::Syntax, FindingLevel::Serious, [&] {
                return QStringList{
                    QStringLiteral("The consist file with the name ") + con,
                    QStringLiteral("has missing quotes in the line \"") + kind.keyword + QStringLiteral("\"."),
                    QStringLiteral("HINT: Edit this file and search for a line like: ") + kind.keyword + QStringLiteral(" ( ")
                        + spaced + u' ' + spaced + QStringLiteral(" folder"),
                    QStringLiteral("and add the missing quotes so it will be like: ") + kind.keyword + QStringLiteral(" ( \"")
                        + spaced + QStringLiteral("\" \"") + spaced + QStringLiteral(" folder\" )"),
                    QStringLiteral("Names containing spaces must always be between quotes.")};
            });
        };
        if (quotes == 0) {
            // MSTS parts two bare values at any run of blanks and tabs: only a third
            // value, a name or folder holding blanks without quotes, is an error.
            const qsizetype blank = indexOfBlankOrTab(t) + 1;
            qsizetype folderStart = blank;
            while (folderStart > 0 && folderStart < t.size() && isBlankOrTab(t[folderStart]))
                ++folderStart;
            if (blank > 0 && indexOfBlankOrTab(t, folderStart) >= 0) {
                missingQuotes();
                return false;
            }
            if (blank > 0) {
                name = left(t, blank - 1);
                folder = t.mid(folderStart);
            } else {
                // One word: the unit is sought straight in the trainset folder.
                name = t;
            }
        } else if (quotes == 1) {
            // An unmatched double quote cannot delimit a name.
            missingQuotes();
            return false;
        } else {
            const qsizetype a = instr(t, u'"');
            const qsizetype b = instr(t, u'"', a + 1);
            const qsizetype z = instrRev(t, u'"');
            const qsizetype y = instrRev(left(t, z - 1), u'"');
            if (a + b != y + z) {
                name = UnitLineRules::between(t, a, b);
                folder = UnitLineRules::between(t, y, z);
            } else if (a >= 3) {
                name = trimBlanksAndTabs(left(t, a - 1));
                folder = UnitLineRules::between(t, a, b);
            } else {
                name = UnitLineRules::between(t, a, b);
                folder = trimBlanksAndTabs(midToEnd(t, b + 1));
            }
        }

        if (!TesterFiles::fileFound(trainsetPath, folder + u'\\' + name + kind.extension)) {
            finding(kind.missingTag, ListType::Missing, FindingLevel::Critical, [&] {
                return QStringList{QStringLiteral("The ") + kind.unitWord + QStringLiteral(" file ") + name + kind.extension
                                       + QStringLiteral(" does not exist in the folder"),
                                   shownTrainsetFolder(trainsetPath, folder),
                                   QStringLiteral("(CONSIST ") + con + u')'};
            });
        }
        countTestedFile();
        return true;
    };

    while (!reader.atEnd()) {
        reader.next(line);
        yield();
        const qsizetype comment = instrUpper(line, u"COMMENT");
        if (comment > 0)
            line = trimBlanks(left(line, comment - 1));
        if (containsUpper(line, u"ENGINEDATA")) {
            if (!referenceSteps(engineKind))
                break;
        }
        if (containsUpper(line, u"WAGONDATA")) {
            if (!referenceSteps(wagonKind))
                break;
        }
    }

    logShape(con);
    reader.close();
    m_observer->showTestedFiles(testedFilesCaption());
}
