#pragma once

#include "common/AtomicFile.h"

#include <QDateTime>
#include <QSet>
#include <QString>
#include <memory>


class QLockFile;

// A private folder for the scratch copies a run makes (a copy of an activity, a unit
// file being rewritten). Each run gets its own folder inside the program folder (the
// temporary folder when that is not writable), and only files this run asked for are
// ever deleted: never a wildcard delete in the program folder itself, never a living
// run's file. A lock file inside marks the folder as in use while its run lives, so
// the next start-up can tell the folders of killed runs from those of running ones.
class ScratchFolder {
public:
    static ScratchFolder& forThisRun();

    // `base`: the folder to make the run's folder in; empty: the program folder.
    explicit ScratchFolder(const QString& base = {});
    ~ScratchFolder(); // removeAll()
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    QString path() const; // created on first use; empty when no folder could be made
    // Path of a named scratch file, remembered as made by us. A name with a
    // separator, "." or ".." gives an empty path.
    QString filePath(const QString& name);
    // Writes a scratch file whole. Not synced: a scratch file lives no longer than its
    // run, and what reads it back checks it.
    WriteResult write(const QString& name, QByteArrayView bytes);
    bool remove(const QString& name);              // deletes only a file this run made
    void removeMatching(const QString& wildcard); // e.g. "*.lse": only among this run's files
    void removeAll();                              // this run's files, then its folder when empty

    // Notes, before a temporary is made beside `target`, that one may be left there if
    // the run dies before it is renamed or removed. Kept in this run's folder.
    void noteTemporaryBeside(const QString& target);
    // The same for the run's own scratch folder (any thread).
    static void noteTemporaryOfThisRun(const QString& target);

    // At start-up: removes the scratch folders that runs no longer alive left in `base`
    // (empty: the program folder and the temporary folder), and the temporaries of our
    // own naming that their rewrites left beside the files they noted, when older than
    // this run (or than `olderThan` when given). Returns how many files and folders were
    // removed.
    static int removeLeftovers(const QString& base = {}, const QDateTime& olderThan = {});

private:
    QString m_base;
    mutable QString m_path;
    mutable std::unique_ptr<QLockFile> m_lock;
    mutable qint64 m_pid = 0; // the process the folder belongs to
    QSet<QString> m_made;   // names handed out by filePath
    QSet<QString> m_noted;  // targets already in the journal
    QString m_notedIn;      // the folder whose journal that is
};
