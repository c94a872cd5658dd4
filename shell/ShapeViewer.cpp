/*
 * Runs one capture cycle at a time: TriDviewer deletes old viewer BMPs, records the pictures
 * already in the screenshots folder and starts the viewer. The timer then calls poll, which
 * compares the folder with that snapshot and with the previous tick to find a finished new
 * screenshot. The first one that store manages to copy or convert becomes the unit's picture; the
 * viewer is then asked to close and disarm clears the cycle's state. Files that fail to store are
 * remembered and skipped on later ticks.
 */
#include "shell/ShapeViewer.h"

#include "common/AppState.h"
#include "common/AtomicFile.h"
#include "common/MstsPath.h"
#include "common/OutsideProgram.h"
#include "common/Questions.h"
#include "common/TextSource.h"
#include "shell/OutsideSetupRules.h"

#include <QFile>
#include <QFileInfo>

namespace {
const char kNoViewerText[] =
    "You must set the path for the program you wish to use as a shape viewer!\n"
    "Under the Menu select Options - Select 3D viewer";
const char kNoUnitText[] = "You must select an engine or a wagon first!";

// The viewer's own screenshots start with this.
const QLatin1String kViewerPrefix("SFCAN");
} // namespace

ShapeViewer::ShapeViewer(AppState& state, PictureConverter convert, QObject* parent)
    : QObject(parent), m_state(state), m_convert(std::move(convert))
{
    m_timer.setInterval(state.lightEdition ? kLightPollInterval : kPollInterval);
    connect(&m_timer, &QTimer::timeout, this, &ShapeViewer::poll);
    m_timer.start();
}

QString ShapeViewer::unitPicturePath(const QString& unitFilePath)
{
    // Drops up to four characters, the extension with its dot: "ENG/A.eng" gives "ENG/A.jpg", and
    // a name of four characters or fewer becomes just ".jpg".
    return unitFilePath.chopped(std::min<qsizetype>(4, unitFilePath.size()))
        + QStringLiteral(".jpg");
}

QString ShapeViewer::watchedFolder() const
{
    return m_state.paths.screenshotsPath;
}

bool ShapeViewer::onlyViewerFiles() const
{
    if (m_state.lightEdition)
        return true;
    // Letter case counts: a folder written differently is treated as another folder.
    return OutsideSetup::folderOf(m_state.paths.viewerPath) == watchedFolder();
}

ShapeViewer::FolderState ShapeViewer::pictureFiles() const
{
    FolderState files;
    const QString folder = watchedFolder();
    // With no folder set nothing is listed, so poll finds no file and waits only for the viewer to
    // end.
    if (isNotSet(folder))
        return files;
    // When the viewer's program sits in the watched folder, only files beginning with the viewer
    // prefix count; otherwise any BMP or JPEG there does.
    const QString prefix = onlyViewerFiles() ? QString(kViewerPrefix) : QString();
    QStringList patterns{prefix + QStringLiteral("*.bmp")};
    // The light edition never takes a JPEG: only the viewer's BMP screenshots.
    if (!m_state.lightEdition)
        patterns.append(prefix + QStringLiteral("*.jpg"));
    for (const QString& pattern : std::as_const(patterns)) {
        for (const QString& name : MstsPath::listFiles(folder, pattern)) {
            const QFileInfo info(MstsPath::join(folder, name));
            // Size and modification time form the fingerprint that tells new or rewritten files
            // from those seen before.
            files.insert(name, {info.size(), info.lastModified()});
        }
    }
    return files;
}

void ShapeViewer::TriDviewer(const UnitTable* table, const std::optional<UnitRef>& selected)
{
    const PathVariables& paths = m_state.paths;
    if (!OutsideSetup::hasViewer(paths.viewerPath)) {
        showMessage(uiTextLines({663, 664}, QString::fromLatin1(kNoViewerText)), MessageIcon::Critical);
        return;
    }

    // Leftover screenshots of the viewer would otherwise be taken for the new one.
    if (!isNotSet(paths.screenshotsPath)) {
        const QString folder = MstsPath::onDisk(paths.screenshotsPath);
        for (const QString& name : MstsPath::listFiles(folder, QStringLiteral("SFCAN*.bmp")))
            QFile::remove(MstsPath::join(folder, name));
    }

    const UnitRecord* unit = nullptr;
    if (table && selected) {
        const int index = tableIndexOfUnit(*table, *selected, Qt::CaseInsensitive);
        if (index >= 0)
            unit = &table->at(index);
    }
    if (!unit) {
        showMessage(uiText(665, QString::fromLatin1(kNoUnitText)), MessageIcon::Critical);
        return;
    }

    m_unitFile = MstsPath::join(unit->folderPath, unit->fileName);
    // The unit file without its extension; poll and store add ".jpg" to it.
    m_captureTarget = unitPicturePath(m_unitFile).chopped(4);
    // Snapshot taken before launch, so that only files written afterwards count as new.
    m_atLaunch = pictureFiles();
    m_lastTick.clear();
    m_refused.clear();

    const QString shape = MstsPath::resolve(paths.mstsPath,
        QStringLiteral("TRAINS\\TRAINSET\\") + unit->folderName + u'\\' + unit->shapeFile).path;
    // A viewer that cannot be started leaves the capture pending, as if it had been.
    m_viewer = LaunchedProcess::beforeStart();
    qint64 pid = 0;
    if (startOutsideProgram(paths.viewerPath, shape, &pid,
                            m_state.lightEdition ? WindowShow::Maximised : WindowShow::Normal))
        m_viewer.adopt(pid);
    else
        m_viewer.adopt(0);
}

QString ShapeViewer::newFile(const FolderState& now, const QString& suffix) const
{
    QStringList names = now.keys();
    // Names are sorted case-insensitively so the choice among several new files does not depend on
    // hash order.
    names.sort(Qt::CaseInsensitive);
    for (const QString& name : std::as_const(names)) {
        if (!name.endsWith(suffix, Qt::CaseInsensitive) || m_refused.contains(name))
            continue;
        const auto before = m_atLaunch.constFind(name);
        // A name missing from the launch snapshot, or present there with a different size or time,
        // counts as new.
        if (before == m_atLaunch.constEnd() || !(*before == now.value(name)))
            return name;
    }
    return {};
}

void ShapeViewer::poll()
{
    if (m_captureTarget.isEmpty())
        return;

    // A viewer of unknown identity is never treated as gone, so the capture keeps waiting for a
    // screenshot.
    const bool viewerGone = m_viewer.isKnown() && !m_viewer.isRunning();
    const FolderState now = pictureFiles();
    // A new JPEG wins over a new BMP in the same tick; a BMP is looked for only when no JPEG is
    // new.
    QString found = newFile(now, QStringLiteral(".jpg"));
    const bool isJpeg = !found.isEmpty();
    if (!isJpeg)
        found = newFile(now, QStringLiteral(".bmp"));

    if (found.isEmpty()) {
        // The user closed the viewer without a screenshot: nothing more will come.
        if (viewerGone)
            disarm();
        m_lastTick = now;
        return;
    }
    // A file still being written changes between ticks; once the viewer has ended it
    // is complete.
    if (!viewerGone && m_lastTick.value(found) != now.value(found)) {
        m_lastTick = now;
        return;
    }
    m_lastTick = now;

    if (!store(MstsPath::join(watchedFolder(), found), isJpeg)) {
        // newFile skips a refused file from now on, so a later tick can pick another file.
        m_refused.insert(found);
        return;
    }
    // Target and unit file are copied before disarm clears them, for use by the signal.
    const QString picture = m_captureTarget + QStringLiteral(".jpg");
    const QString unitFile = m_unitFile;
    m_viewer.requestClose();
    disarm();
    emit pictureCaptured(unitFile, picture);
}

bool ShapeViewer::store(const QString& found, bool isJpeg)
{
    const QString picture = m_captureTarget + QStringLiteral(".jpg");
    if (isJpeg) {
        QFile source(found);
        if (!source.open(QIODevice::ReadOnly))
            return false;
        const QByteArray bytes = source.readAll();
        source.close();
        if (!writeFileAtomically(picture, bytes).ok)
            return false;
        // The source is removed only after the copy is written, so a failed write keeps it.
        QFile::remove(found);
        return true;
    }
    // Without a converter every BMP is refused.
    if (!m_convert || !m_convert(found, picture, kJpegQuality))
        return false;
    QFile::remove(found);
    return true;
}

void ShapeViewer::disarm()
{
    m_captureTarget.clear();
    m_unitFile.clear();
    m_atLaunch.clear();
    m_lastTick.clear();
    m_refused.clear();
}
