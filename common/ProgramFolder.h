#pragma once

#include <QString>

// The folder that holds settings.bin and Reports (scratch files have a private place
// of their own, see ScratchFolder), in this order:
// - $VANTOREL_HOME when set;
// - the executable's folder when it can be written and is the user's own by the one
//   rule for the user's places (OwnHome::checked): neither it nor a folder it lies in
//   belongs to another user or can be changed by one (writable by all, or by a group
//   that holds another user). A build folder that fails this is passed over;
// - the per-user data folder ($XDG_DATA_HOME, else ~/.local/share, in the home of the
//   user database when the environment's is not the user's own) plus the program's
//   name, by the same rule;
// - where the user has no data folder of their own, the one fallback: the private
//   place of the program's scratch files, named after the program (see
//   programFolderNotice()).
// Never the current directory.
QString programFolder();
// Why the program folder is the fallback, in words for a message that names it; empty
// when it is a folder of the user's own that lasts.
QString programFolderNotice();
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
