#pragma once

#include "common/AtomicFile.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>


// A private folder for the scratch copies a run makes (a copy of an activity, a unit
// file being rewritten). Each run gets its own folder in a per-user place nobody else
// can write to (the user's runtime folder, else the user's cache folder, each with a
// "vantorel" sub-folder made 0700), or, where there is no such place, a folder of its
// own in the temporary folder; and only files this run asked for are ever deleted:
// never a wildcard delete in the program folder itself, never a living run's file. A
// lock held while the run lives tells the next start-up the folders of killed runs
// from those of running ones, and a mark written right after the lock proves that the
// folder is one this program made.
//
// The run folder is used by its path, by us and by callers. That is safe because the
// place is chosen by a path without links whose every folder, from the root down,
// passes the one rule for the user's own places (OwnHome::checked): the user's or the
// super-user's, and writable by others only under the sticky bit, through a group no one
// else is in or below a folder no one else may pass, so nobody else can turn a link or
// rename a folder on the way to send a later write or delete elsewhere. A place that
// cannot be shown so is passed over.
class ScratchFolder {
public:
    static ScratchFolder& forThisRun();

    // `base`: the folder to make the run's folder in; empty, or one others could write
    // to: the per-user place (see privateBase()).
    explicit ScratchFolder(const QString& base = {});
    ~ScratchFolder(); // removeAll()
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // Created on first use: in `base`, else in the per-user place, else, where there
    // is none (no runtime folder and a cache folder others can change, the super-user
    // with another user's home), a folder for this run only, made exclusively in the
    // temporary folder ($TMPDIR, else /tmp). Links on the way are resolved once, here:
    // the path holds none. Empty when none of these could be made.
    QString path() const;
    // Why path() is empty, in words for a message ("No folder for scratch files could
    // be made: ..."); empty when there is a folder.
    QString whyNoFolder() const;
    // Path of a named scratch file, remembered as made by us. A name with a
    // separator, "." or ".." gives an empty path.
    QString filePath(const QString& name);
    // Writes a scratch file whole. Not synced: a scratch file lives no longer than its
    // run, and what reads it back checks it.
    WriteResult write(const QString& name, QByteArrayView bytes);
    bool remove(const QString& name);              // deletes only a file this run made
    void removeMatching(const QString& wildcard); // e.g. "*.lse": only among this run's files
    void removeAll();                              // this run's files, then its folder when empty

    // A new, empty file beside `target` for a rewrite to fill and then rename over it
    // (or remove): named by us (".name.<12 random letters and digits>.vtmp"), its exact
    // path noted in this run's folder before it is made, and made exclusively, never
    // through a link (an existing name gets another). The note lets a start-up after a
    // kill remove exactly this file. `permissions` as for open(2); fd is -1 and `error`
    // the errno when no file could be made. Without a run folder the file is still
    // made, only not noted.
    struct Temporary {
        int fd = -1;
        QString path;
        int error = 0;
    };
    // `programsOwn`: the target is a file of the program's own (the settings file), which
    // may lie outside the places where it writes users' files; a start-up removes such a
    // temporary only in the settings folder it is told of (see removeLeftovers). It is
    // made without an access ACL, whatever its folder's default ACL would give it.
    // `folder`: the target's folder, open; the file is made through it (its name is noted
    // by the target's path). -1: the folder the path names.
    Temporary makeTemporaryBeside(const QString& target, unsigned permissions, bool programsOwn = false,
                                  int folder = -1);
    // The same in the run's own scratch folder (any thread).
    static Temporary makeTemporaryOfThisRun(const QString& target, unsigned permissions, bool programsOwn = false,
                                            int folder = -1);
    // The file a temporary of that name was made for: "GP38.eng" for
    // ".GP38.eng.Ab12Cd34Ef56.vtmp"; empty for a name of any other form.
    static QString targetOfTemporaryName(const QString& name);

    // At start-up: removes the run folders that killed runs left in `base` (empty: the
    // per-user place, and the temporary folder a run of this session would use), and
    // the temporaries their rewrites left: only the exact files they noted, when made
    // in the dead run's life and before this run (or before `olderThan` when given),
    // and the very file the run noted as made where it noted one.
    // Touches only folders under our names, marked as ours, owned by the user, 0700
    // and unlocked, and nothing in a place that is someone else's or writable by
    // others (the temporary folder: without the sticky bit) or lies inside a folder
    // that is, nor in a per-user place that is a link.
    // A temporary of the program's own file is removed only from `settingsFolder`, the
    // folder of this program's settings file, when that is one of the user's own
    // places, and only when it is shown to be the dead run's (noted as made; or empty
    // and no newer than the note). Without `settingsFolder` such temporaries stay, and
    // so does the note, for a start-up that knows its settings folder.
    // Returns how many files and folders were removed.
    static int removeLeftovers(const QString& base = {}, const QDateTime& olderThan = {},
                               const QString& settingsFolder = {});

    // The per-user place for run folders, made 0700 when missing: $VANTOREL_SCRATCH_BASE
    // when set (tests), else "vantorel" in $XDG_RUNTIME_DIR when that is usable, else in
    // the user's cache folder (itself made 0700 when missing, but only inside a folder
    // of the user's own), the folders on its way without links. Empty when it is a
    // link, or it or a folder on its way is not the user's own by OwnHome's rule: then
    // runs use folders in the temporary folder.
    static QString privateBase();

private:
    QString m_base;
    mutable QString m_path;
    mutable int m_lockFd = -1; // held locked while the folder is in use
    mutable qint64 m_pid = 0; // the process the folder belongs to
    mutable QString m_whyNone; // why no folder could be made
    QSet<QString> m_made;   // names handed out by filePath
    bool appendToNote(const QByteArray& line);
    void shortenNote();

    QStringList m_temporaries; // noted and made, as long as they may still exist
    QSet<QString> m_programsOwn; // those of them made for a file of the program's own
    QHash<QString, QByteArray> m_identityLines; // which file each of them is, as noted
    qint64 m_noteSize = 0;     // of the note in m_notedIn
    QString m_notedIn;         // the folder whose note that is
};
