#pragma once

#include <QString>

// The folder that holds settings.bin, Reports and scratch files: $VANTOREL_HOME when
// set; otherwise the executable's folder when writable; otherwise the per-user
// application data folder. Never the current directory.
QString programFolder();
// The same rules on given inputs: home (the variable's value, may be empty), the
// executable's folder (may be empty) and the per-user data folder.
QString programFolderFor(const QString& home, const QString& exeDir, const QString& appData);
// programFolder() + "/Reports" (not created here).
QString reportsFolder();
// Creates the Reports folder when missing; false when it cannot be made.
bool ensureReportsFolder();

// Title carried by message boxes that give none of their own.
QString programTitle();
void setProgramTitle(const QString& title);
