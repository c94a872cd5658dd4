/*
 * Carries out FileTester's side of reporting: counting findings, showing them through the observer
 * and appending each one to a per-section report file. Reports are opened for appending and kept
 * open only while a HoldReports exists, and every yield closes them because the window may delete
 * them during its turn. A failed write cuts the report back to its last whole entry, and the user
 * is warned once per run. record swaps in a UnitRecorder, so a unit's check becomes a list of
 * events, and replay later feeds those events through the normal counting and writing path. The
 * file also deletes reports and turns the folder texts of a unit into folders on disk.
 */
#include "tester/FileTester.h"

#include "common/AnsiText.h"
#include "common/AppState.h"
#include "common/MstsPath.h"
#include "common/ProgramFolder.h"
#include "common/Questions.h"
#include "tester/LineText.h"
#include "tester/TesterFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// These texts end each report entry: the entry, CR LF, a rule of hyphens, CR LF.
const QString kCrLf = QStringLiteral("\r\n");
const QString kHyphens(40, u'-');

QString reportFailureText(const QString& path, const QString& reason)
{
    return QStringLiteral("The test report %1 could not be written (%2).\r\n"
                          "The findings of this run are still counted, but the report misses them.")
        .arg(QDir::toNativeSeparators(path), reason);
}

// One entry is added with one write at the end of the file. Rewriting the whole report
// for every finding (as the atomic writer does) costs time that grows with the square
// of the findings, and a run over a large installation writes thousands; an append
// never touches the entries already there. An entry that does not fit (a full disk)
// is cut off again, so the report always ends after a whole entry. A report that is
// a link, a FIFO or anything but a regular file is not written.
int openReport(const QString& path, qint64& size, QString& error)
{
    // O_APPEND puts each write at the current end of the file. O_NOFOLLOW refuses a symbolic link
    // as the last path part, O_NONBLOCK keeps the open of a FIFO from waiting, and the 0666 mode
    // is reduced by the umask.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) {
        error = QString::fromLocal8Bit(std::strerror(errno));
        return -1;
    }
    struct stat st {};
    // fstat checks the object actually opened, so a path swapped between the two calls cannot slip
    // past the regular-file test.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        error = QStringLiteral("not a regular file");
        return -1;
    }
    // The size at opening is the point that a failed entry is cut back to.
    size = qint64(st.st_size);
    return fd;
}

// Appends bytes to a report open at size; what did not fit is cut off again.
WriteResult writeEntry(int fd, qint64 size, const QByteArray& bytes)
{
    qsizetype done = 0;
    // The loop finishes partial writes, continuing from done until every byte is out.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write that returns 0 bytes is treated as a full disk.
            const int error = n < 0 ? errno : ENOSPC;
            if (::ftruncate(fd, size) != 0) {
                // Nothing more can be done here; the failure is told either way.
            }
            return {false, QString::fromLocal8Bit(std::strerror(error))};
        }
        done += n;
    }
    return {true, {}};
}

WriteResult appendEntry(const QString& path, const QByteArray& bytes)
{
    qint64 size = 0;
    QString error;
    const int fd = openReport(path, size, error);
    if (fd < 0)
        return {false, error};
    const WriteResult written = writeEntry(fd, size, bytes);
    // A failed close is reported only when the write succeeded; otherwise the write's own error is
    // returned.
    if (::close(fd) != 0 && written)
        return {false, QString::fromLocal8Bit(std::strerror(errno))};
    return written;
}

} // namespace

// Maps a list type to one of the six category labels, 0 to 5. Types 3 and 7 both give 4, and any
// type outside 1 to 7 gives -1.
int categoryLabelIndex(int listType)
{
    switch (listType) {
    case 1: return 1; // Missing
    case 2: return 0; // Syntax
    case 3: return 4; // Shapes
    case 4: return 2; // Cabview
    case 5: return 3; // Sounds
    case 6: return 5; // Others
    case 7: return 4; // animation shapes count with the shapes
    default: return -1;
    }
}

// Only "eng" and "wag" get every kind of report, "con" and "act" get only Missing and Syntax, and
// cab views exist only for "eng". For example, ("wag", 4) gives an empty name and ("eng", 7) gives
// EngShapes.txt. An empty name means the finding is not written.
QString reportFileName(const QString& testSection, int listType)
{
    QString prefix;
    bool unitSection = false;
    if (testSection == QLatin1String("eng")) {
        prefix = QStringLiteral("Eng");
        unitSection = true;
    } else if (testSection == QLatin1String("wag")) {
        prefix = QStringLiteral("Wag");
        unitSection = true;
    } else if (testSection == QLatin1String("con")) {
        prefix = QStringLiteral("Con");
    } else if (testSection == QLatin1String("act")) {
        prefix = QStringLiteral("Act");
    } else {
        return {};
    }
    switch (listType) {
    case 1: return prefix + QStringLiteral("Missing.txt");
    case 2: return prefix + QStringLiteral("Syntax.txt");
    case 3:
    case 7: return unitSection ? prefix + QStringLiteral("Shapes.txt") : QString();
    case 4: return testSection == QLatin1String("eng") ? QStringLiteral("EngCabViews.txt") : QString();
    case 5: return unitSection ? prefix + QStringLiteral("Sounds.txt") : QString();
    case 6: return unitSection ? prefix + QStringLiteral("Others.txt") : QString();
    default: return {};
    }
}

// Without an observer, the built-in silent one is used, so m_observer is never null.
FileTester::FileTester(AppState& state, TestObserver* observer)
    : m_state(state), m_observer(observer ? observer : &m_silent)
{
}

FileTester::~FileTester()
{
    // Descriptors still open are closed without telling anyone about a failure.
    for (const OpenReport& report : m_openReports)
        ::close(report.fd);
}

void FileTester::setObserver(TestObserver* observer)
{
    m_observer = observer ? observer : &m_silent;
}

QString FileTester::testedFilesCaption() const
{
    return QString::number(testedCount) + QStringLiteral(" files tested");
}

void FileTester::yield()
{
    // Millions of lines in a run: the window needs a turn every few milliseconds, not a
    // call per line.
    constexpr int kLinesPerYield = 32;
    // The counter reaches 32 on the 32nd call, which yields and resets it through yieldNow.
    if (++m_linesSinceYield >= kLinesPerYield)
        yieldNow();
}

void FileTester::yieldNow()
{
    // The window may delete the reports while it has its turn.
    closeReports();
    m_linesSinceYield = 0;
    m_observer->yieldToEventLoop();
}

void FileTester::logShape(const QString& item)
{
    m_observer->logTestedShape(item);
}

void FileTester::testFreightAnimShape(QString& line, qsizetype opening, qsizetype closing,
                                      const QString& file)
{
    // The value runs from just after the opening position and includes the character at the
    // closing position.
    QString value = LineText::trimBlanks(LineText::mid(line, opening + 1, closing + 1 - opening));
    if (value.startsWith(u'"'))
        value = value.mid(1);
    const bool found = TesterFiles::fileFound(m_unitBase, value);
    logShape(value);
    countTestedFile();
    if (!found) {
        reportFinding(QStringLiteral("[ANIMATION SHAPE FILE]"), ListType::AnimationShapes, FindingLevel::Critical,
                      &line, [&] {
                          return QStringList{QStringLiteral("The animation shape file ") + value
                                                 + QStringLiteral(" specified by the file ") + file,
                                             QStringLiteral("is missing from the folder "),
                                             unitRef,
                                             QStringLiteral("The error was found on this line: ") + line};
                      });
    }
}

void FileTester::logSound(const QString& item)
{
    if (!m_observer->logTestedSound(item)) {
        // A full list is emptied and logging goes on in the empty list.
        m_observer->clearTestedSounds();
    }
}

WriteResult FileTester::writeErrorByType(const QString& msg, int listType)
{
    // When the section has no report of this kind, the call succeeds without writing anything or
    // raising a count.
    const QString name = reportFileName(testSection, listType);
    if (name.isEmpty())
        return {true, {}};
    // Finding the program folder costs more than the append itself, and a run over a
    // real installation writes thousands of entries: a run works it out at its start.
    const QString folder = m_reportsFolder.isEmpty() ? reportsFolder() : m_reportsFolder;
    const QString path = folder + u'/' + name;
    const QString entry = msg + kCrLf + kHyphens + kCrLf;
    const WriteResult result = appendToReport(folder, path, toAnsi(entry));
    // When the write fails, the category count is not raised.
    if (!result) {
        tellReportFailure(path, result.error);
        return result;
    }
    const int label = categoryLabelIndex(listType);
    // A non-empty report name only comes from list types 1 to 7, all of which map to a label from
    // 0 to 5, so the index stays in range.
    categoryCounts[label] += 1;
    m_observer->showCategoryCount(label, categoryCounts[label]);
    return result;
}

WriteResult FileTester::appendToReport(const QString& folder, const QString& path, const QByteArray& bytes)
{
    // Reports that are already open are found by their exact path.
    auto open = std::find_if(m_openReports.begin(), m_openReports.end(),
                             [&](const OpenReport& r) { return r.path == path; });
    if (open == m_openReports.end()) {
        // The folder is checked only when opening a report, not on each write to one that is
        // already open.
        if (!QFileInfo(folder).isDir()) {
            // Reports is made at start-up; never create it here, so a vanished folder shows.
            return {false, QStringLiteral("the Reports folder is missing")};
        }
        // With no hold in force, each entry opens, writes and closes the report on its own.
        if (m_holdReports == 0)
            return appendEntry(path, bytes);
        OpenReport report{path, -1, 0};
        QString error;
        report.fd = openReport(path, report.size, error);
        if (report.fd < 0)
            return {false, error};
        // The report stays open until closeReports, which runs at the next yield or when the last
        // hold ends.
        open = m_openReports.insert(m_openReports.end(), report);
    }
    const WriteResult written = writeEntry(open->fd, open->size, bytes);
    // After a failed write the report is closed and forgotten, so the next entry opens it again
    // and reads its size afresh.
    if (!written) {
        ::close(open->fd);
        m_openReports.erase(open);
        return written;
    }
    // Moving the cut-back point to the end of this entry keeps the entries already written when a
    // later write fails.
    open->size += bytes.size();
    return written;
}

void FileTester::closeReports()
{
    // Taken out first: telling a failure lets the window run.
    const std::vector<OpenReport> reports = std::move(m_openReports);
    // A moved-from vector is only guaranteed to be valid, so it is cleared to be sure it is empty.
    m_openReports.clear();
    for (const OpenReport& report : reports) {
        // tellReportFailure calls closeReports again, but it finds an empty list and so closes
        // nothing twice.
        if (::close(report.fd) != 0)
            tellReportFailure(report.path, QString::fromLocal8Bit(std::strerror(errno)));
    }
}

FileTester::HoldReports::HoldReports(FileTester& tester) : m_tester(tester)
{
    // Holds can nest, for example replay's hold around a unit's own hold, and only the outermost
    // one closes the reports when it ends.
    ++m_tester.m_holdReports;
}

FileTester::HoldReports::~HoldReports()
{
    if (--m_tester.m_holdReports == 0)
        m_tester.closeReports();
}

void FileTester::tellReportFailure(const QString& path, const QString& reason)
{
    // All reports are closed before the message box lets the window run. The warning is given once
    // until startRun resets the flag.
    closeReports();
    if (m_reportFailureTold)
        return;
    m_reportFailureTold = true;
    showMessage(reportFailureText(path, reason), MessageIcon::Critical);
    m_observer->reportWriteFailed(path, reason);
}

void FileTester::raiseLevel(FindingLevel level)
{
    switch (level) {
    case FindingLevel::Critical:
        m_observer->showLevelCount(level, ++criticalCount);
        break;
    case FindingLevel::Serious:
        m_observer->showLevelCount(level, ++seriousCount);
        break;
    case FindingLevel::Minor:
        m_observer->showLevelCount(level, ++minorCount);
        break;
    }
}

void FileTester::reportFinding(const QString& tag, ListType listType, FindingLevel level,
                               QString* quotedLine, const std::function<QStringList()>& body)
{
    if (quotedLine) {
        // Tabs become spaces and blanks are trimmed in the caller's own line. The message lambdas
        // capture that line by reference, so body() below quotes the cleaned text.
        quotedLine->replace(u'\t', u' ');
        *quotedLine = [](const QString& s) {
            qsizetype b = 0, e = s.size();
            while (b < e && s.at(b) == u' ')
                ++b;
            while (e > b && s.at(e - 1) == u' ')
                --e;
            return s.mid(b, e - b);
        }(*quotedLine);
    }
    // Every text the finding shows is bounded here, for all checks alike: whatever
    // lines a file holds, a finding stays small.
    QStringList lines = body();
    for (QString& line : lines) {
        // Only lines longer than LineText::kFindingTextLength are shortened.
        if (line.size() > LineText::kFindingTextLength)
            line = LineText::boundedFindingText(line);
    }
    const QString text = lines.join(kCrLf);
    // While recording, the finding becomes an event, and counting and writing wait for replay.
    if (m_recorder)
        m_recorder->finding(tag, text, listType, level);
    else
        deliverFinding(tag, text, listType, level);
}

void FileTester::deliverFinding(const QString& tag, const QString& body, ListType listType, FindingLevel level)
{
    errorCount += 1;
    m_observer->showErrorCount(errorCount);
    m_observer->showErrorIcons();
    ReportedFinding finding;
    finding.tag = tag;
    finding.body = body;
    finding.message = tag + kCrLf + finding.body;
    finding.listType = listType;
    finding.level = level;
    finding.reportName = reportFileName(testSection, int(listType));
    // writeErrorByType also succeeds when the section has no such report, so the name is tested as
    // well. written is true only when an entry really reached a file.
    finding.written = bool(writeErrorByType(finding.message, int(listType))) && !finding.reportName.isEmpty();
    raiseLevel(level);
    m_observer->findingReported(finding);
}

void FileTester::countTestedFile()
{
    // While recording, the tested file becomes an event, and replay adds it to testedCount.
    if (m_recorder)
        m_recorder->testedFile();
    else
        testedCount += 1;
}

RecordedUnit FileTester::record(const UnitRecord& unit, bool engine)
{
    RecordedUnit out;
    UnitRecorder recorder(out);
    // The recorder stands in as both recorder and observer, so every call the check makes to the
    // observer is recorded as an event. The real observer is put back after the check.
    TestObserver* const observer = m_observer;
    m_recorder = &recorder;
    m_observer = &recorder;
    if (engine)
        testEngine(unit);
    else
        testWagon(unit);
    m_recorder = nullptr;
    m_observer = observer;
    // Copies of their own: the record goes to another thread, which replaces them.
    out.unitFolder = QString(unitFolder.constData(), unitFolder.size());
    out.unitRef = QString(unitRef.constData(), unitRef.size());
    out.unitBase = QString(m_unitBase.constData(), m_unitBase.size());
    return out;
}

void FileTester::replay(const RecordedUnit& unit)
{
    const HoldReports hold(*this);
    // The folder state is put back so that findings and folder lookups made after replay refer to
    // the recorded unit.
    m_unitBase = unit.unitBase;
    unitFolder = unit.unitFolder;
    unitRef = unit.unitRef;
    using Kind = RecordedUnit::Kind;
    for (const RecordedUnit::Event& e : unit.events) {
        switch (e.kind) {
        case Kind::Yield:
            // A recorded yield becomes a real one, which also closes the open reports.
            yieldNow();
            break;
        case Kind::CurrentFile:
            m_observer->showCurrentFile(e.text);
            break;
        case Kind::TestedFiles:
            m_observer->showTestedFiles(testedFilesCaption());
            break;
        case Kind::TestedFile:
            testedCount += 1;
            break;
        case Kind::Shape:
            logShape(e.text);
            break;
        case Kind::Sound:
            logSound(e.text);
            break;
        case Kind::Finding:
            // Findings are counted, written and shown only here, on the tester doing the replay.
            deliverFinding(e.text, e.body, e.listType, e.level);
            break;
        }
    }
}

// This list has 18 names, including ErrList and Duplicate reports, which reportFileName never
// returns.
QStringList FileTester::deletableReportNames()
{
    return {QStringLiteral("EngCabViews.txt"), QStringLiteral("EngSounds.txt"),
            QStringLiteral("EngDuplicate.txt"), QStringLiteral("EngErrList.txt"),
            QStringLiteral("EngMissing.txt"), QStringLiteral("EngSyntax.txt"),
            QStringLiteral("EngShapes.txt"), QStringLiteral("EngOthers.txt"),
            QStringLiteral("WagSounds.txt"), QStringLiteral("WagDuplicate.txt"),
            QStringLiteral("WagErrList.txt"), QStringLiteral("WagMissing.txt"),
            QStringLiteral("WagSyntax.txt"), QStringLiteral("WagShapes.txt"),
            QStringLiteral("WagOthers.txt"), QStringLiteral("ConErrList.txt"),
            QStringLiteral("ConMissing.txt"), QStringLiteral("ConSyntax.txt")};
}

bool FileTester::anyDeletableReportPresent()
{
    const QString folder = reportsFolder();
    for (const QString& name : deletableReportNames()) {
        if (QFileInfo(folder + u'/' + name).isFile())
            return true;
    }
    return false;
}

namespace {
void removeReport(const QString& name)
{
    // Reports are deleted outright; a missing or locked one is passed over.
    QFile::remove(reportsFolder() + u'/' + name);
}
} // namespace

void FileTester::deleteAllReports()
{
    for (const QString& name : deletableReportNames())
        removeReport(name);
    // Only the shown counts and categoryCounts are set to zero here; errorCount and the level
    // counters keep their values.
    m_observer->showErrorCount(0);
    m_observer->showLevelCount(FindingLevel::Critical, 0);
    m_observer->showLevelCount(FindingLevel::Serious, 0);
    m_observer->showLevelCount(FindingLevel::Minor, 0);
    categoryCounts.fill(0);
    // The six category labels match the range that categoryLabelIndex returns.
    for (int i = 0; i < 6; ++i)
        m_observer->showCategoryCount(i, 0);
}

void FileTester::deleteSectionReports(const QString& section, bool cabViewsTicked, bool soundsTicked,
                                      bool duplicatesTicked)
{
    QStringList names;
    // Cab view, sound and duplicate reports are deleted only when their boxes are ticked, and the
    // other reports of the section always are. Any section other than eng, wag or con deletes
    // nothing.
    if (section == QLatin1String("eng")) {
        if (cabViewsTicked)
            names << QStringLiteral("EngCabViews.txt");
        if (soundsTicked)
            names << QStringLiteral("EngSounds.txt");
        if (duplicatesTicked)
            names << QStringLiteral("EngDuplicate.txt");
        names << QStringLiteral("EngErrList.txt") << QStringLiteral("EngMissing.txt")
              << QStringLiteral("EngSyntax.txt") << QStringLiteral("EngShapes.txt")
              << QStringLiteral("EngOthers.txt");
    } else if (section == QLatin1String("wag")) {
        if (soundsTicked)
            names << QStringLiteral("WagSounds.txt");
        if (duplicatesTicked)
            names << QStringLiteral("WagDuplicate.txt");
        names << QStringLiteral("WagErrList.txt") << QStringLiteral("WagMissing.txt")
              << QStringLiteral("WagSyntax.txt") << QStringLiteral("WagShapes.txt")
              << QStringLiteral("WagOthers.txt");
    } else if (section == QLatin1String("con")) {
        names << QStringLiteral("ConErrList.txt") << QStringLiteral("ConMissing.txt")
              << QStringLiteral("ConSyntax.txt");
    }
    for (const QString& name : names)
        removeReport(name);
}

// Call this before a run: it zeroes the counts, allows one new write-failure warning and caches
// the reports folder for writeErrorByType.
void FileTester::startRun()
{
    testedCount = 0;
    errorCount = 0;
    resetLevelCounts();
    categoryCounts.fill(0);
    for (int i = 0; i < 6; ++i)
        m_observer->showCategoryCount(i, 0);
    m_reportFailureTold = false;
    m_reportsFolder = reportsFolder();
}

void FileTester::resetLevelCounts()
{
    criticalCount = 0;
    seriousCount = 0;
    minorCount = 0;
    m_observer->showLevelCount(FindingLevel::Critical, 0);
    m_observer->showLevelCount(FindingLevel::Serious, 0);
    m_observer->showLevelCount(FindingLevel::Minor, 0);
}

void FileTester::beginUnit(const QString& folderPath, const QString& folderName, const QString& fileName)
{
    // Yielding first closes any open reports and gives the window a turn before the new unit
    // begins.
    yieldNow();
    // The files a unit names are looked for inside the installation only.
    if (!m_recorder)
        MstsPath::setInstallationRoot(m_state.paths.mstsPath);
    // Findings name the folder as it is on disk, in native form, so the user can go
    // there; the catalogue's folder path already has the disk's spelling.
    m_unitBase = MstsPath::onDisk(folderPath);
    // unitFolder ends with a separator, so file names can be appended to it directly.
    unitFolder = QDir::toNativeSeparators(m_unitBase + u'/');
    unitRef = QDir::toNativeSeparators(folderName + u'/' + fileName);
}

FileTester::FolderPair FileTester::folderFor(const QString& unitFolderText) const
{
    // The current unit's folder text reuses the base path that is already resolved.
    if (unitFolderText == unitFolder && !m_unitBase.isEmpty())
        return {m_unitBase, unitFolderText};
    // Any other folder text: resolve it as a whole, without regard to letter case.
    const MstsPath::Resolved r = MstsPath::resolvePath(MstsPath::toNative(unitFolderText));
    // When the folder cannot be resolved, its native form is used as it stands.
    return {r.found() ? r.path : MstsPath::toNative(unitFolderText), unitFolderText};
}

QString FileTester::shownFolder(const QString& unitFolderText, const QString& subFolder) const
{
    const MstsPath::Resolved r = MstsPath::resolve(folderFor(unitFolderText).native, subFolder);
    // When nothing resolves, the subfolder is joined to the text with no separator added, so the
    // text is expected to end with one, as unitFolder does.
    return r.path.isEmpty() ? unitFolderText + subFolder : QDir::toNativeSeparators(r.path);
}

QString FileTester::folderReferenceLeadsTo(const QString& unitFolderText, const QString& reference) const
{
    QString folder = reference;
    folder.replace(u'\\', u'/');
    // Everything from the last slash on is cut off. A reference with no slash gives an empty
    // folder, because -1 is raised to 0, so the result is the unit folder itself. For example,
    // ..\COMMON\a.s becomes ../COMMON, which is then cleaned against the unit folder.
    folder.truncate(qMax<qsizetype>(0, folder.lastIndexOf(u'/')));
    const QString cleaned = QDir::cleanPath(folderFor(unitFolderText).native + u'/' + folder);
    return QDir::toNativeSeparators(MstsPath::onDisk(cleaned));
}
