#pragma once

#include <QSet>
#include <QString>

// A private folder for the scratch copies a run makes (a copy of an activity, the
// loose consists being edited, a unit file being rewritten). Each run gets its own
// folder inside the program folder (the temporary folder when that is not
// writable), and only files this run asked for are ever deleted: never a wildcard
// delete in the program folder itself, never another run's file.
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
    bool remove(const QString& name);              // deletes only a file this run made
    void removeMatching(const QString& wildcard); // e.g. "*.lse": only among this run's files
    void removeAll();                              // this run's files, then its folder when empty

private:
    QString m_base;
    mutable QString m_path;
    QSet<QString> m_made; // names handed out by filePath
};
