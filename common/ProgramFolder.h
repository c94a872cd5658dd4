#pragma once

#include <QString>

// The folder that holds settings.bin and Reports (scratch files have a private place
// of their own, see ScratchFolder): $VANTOREL_HOME when set; otherwise the
// executable's folder when writable and the running user's own (neither it nor a
// folder it lies in another user's, see OwnHome::isOwn); otherwise the per-user
// application data folder. Never the current directory.
QString programFolder();
// The same rules on given inputs: home (the variable's value, may be empty), the
// executable's folder (may be empty) and the per-user data folder.
QString programFolderFor(const QString& home, const QString& exeDir, const QString& appData);
// programFolder() + "/Reports" (not created here).
QString reportsFolder();
// Creates the Reports folder when missing; false when it cannot be made.
bool ensureReportsFolder();

// Makes `path` and every missing folder on its way, each 0700 whatever the umask: the
// folders this program makes for itself are the user's alone. Folders that exist keep
// their permissions. True when `path` is a folder then; else false, with the reason in
// `error` when given.
bool makeOwnFolder(const QString& path, QString* error = nullptr);

// Title carried by message boxes that give none of their own.
QString programTitle();
void setProgramTitle(const QString& title);
