#pragma once

#include "catalogue/UnitLists.h"
#include "shell/LaunchedProcess.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>
#include <functional>
#include <optional>

struct AppState;
class UnitTable;

// Opens the selected unit in the outside shape viewer and keeps the viewer's next
// screenshot as the unit's picture (the unit file's name with ".jpg", beside it).
class ShapeViewer : public QObject {
    Q_OBJECT
public:
    // Writes a JPEG at jpegPath from the BMP at bmpPath; true when the JPEG is there.
    using PictureConverter =
        std::function<bool(const QString& bmpPath, const QString& jpegPath, int quality)>;

    static constexpr int kPollInterval = 500; // ms
    static constexpr int kLightPollInterval = 100; // ms, the light edition's
    static constexpr int kJpegQuality = 65;

    // The poll timer runs from construction on. The light edition (state.lightEdition)
    // polls faster, starts the viewer maximised and takes only the viewer's own BMP
    // screenshots, wherever its folder.
    ShapeViewer(AppState& state, PictureConverter convert, QObject* parent = nullptr);

    // Opens the unit of the list that has the focus: table is that list's table
    // (nullptr when neither unit list has the focus), selected the unit of its selected
    // line (none when no line is selected). Shows the program's messages when there is
    // no viewer or no unit.
    void TriDviewer(const UnitTable* table, const std::optional<UnitRef>& selected);

    // The pending capture: unit folder, "/", unit file name without extension; empty
    // when none is pending.
    QString captureTarget() const { return m_captureTarget; }

    int pollInterval() const { return m_timer.interval(); }

    // The viewer started by the last TriDviewer (its identity may be unknown).
    const LaunchedProcess& viewerProcess() const { return m_viewer; }

    // The unit picture path of a unit file: same folder and name, ".jpg".
    static QString unitPicturePath(const QString& unitFilePath);

public slots:
    // One tick of the capture: looks for a new screenshot and stores it.
    void poll();

signals:
    // A picture was stored for the unit file unitFilePath at picturePath.
    void pictureCaptured(const QString& unitFilePath, const QString& picturePath);

private:
    struct Seen {
        qint64 size = -1;
        QDateTime modified;
        bool operator==(const Seen&) const = default;
    };
    using FolderState = QHash<QString, Seen>;

    QString watchedFolder() const;
    bool onlyViewerFiles() const;
    FolderState pictureFiles() const;
    QString newFile(const FolderState& now, const QString& suffix) const;
    bool store(const QString& found, bool isJpeg);
    void disarm();

    AppState& m_state;
    PictureConverter m_convert;
    QTimer m_timer;
    QString m_captureTarget;
    QString m_unitFile;
    LaunchedProcess m_viewer;
    FolderState m_atLaunch;    // pictures that were there before the viewer started
    FolderState m_lastTick;    // what the previous tick saw, to wait for a finished file
    QSet<QString> m_refused;   // new files that could not be stored
};
