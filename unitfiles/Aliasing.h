#pragma once

#include "common/UnitRecord.h"

#include <QString>
#include <QStringList>
#include <functional>

// The aliasing operations on the files of an installation: sorting the engines into
// sources and targets, the alias from an engine or a folder, the restore and the
// offer to erase a sub-folder. Each operation tells the user what happened through
// the questions interface; a failure part-way takes back everything written so far.

struct AliasLists {
    QStringList cabSources;    // listBaseEngineCabs after "-- NO ALIAS --"
    QStringList soundSources;  // listBaseEngineSounds after "-- NO ALIAS --"
    QStringList notAliased;    // listNotAliased
    // The engineTable index of each line above: two engines may share a file name.
    QList<int> cabSourceUnits;
    QList<int> soundSourceUnits;
    QList<int> notAliasedUnits;
};

// readEngineFiles of the aliasing window: sorts engineTable into the three lists.
// A .cvf or .sms that cannot be read ends the sorting with a message; the lists keep
// what they received so far.
// busy(false) is called before that message (the normal pointer comes back).
// trainsetPath, when given, bounds what is read: a CABVIEW or SOUND folder that leads out
// of it is not read (such an engine is one to alias, and no source); a link that leads
// to a folder inside is read through. An engine whose CABVIEW folder was erased and is
// kept with its backup is one to alias, so that it can be restored.
AliasLists sortEnginesForAliasing(const UnitTable& engines, const std::function<void(bool)>& busy = {},
                                  const QString& trainsetPath = {});

struct AliasContext {
    const UnitTable& engines;
    QString trainsetPath;
    bool backup = true;                 // "  Backup aliased engine"
    std::function<void(bool)> busy;     // hourglass on / off (may be empty)
};

// The selections of the aliasing window's lists (empty: nothing selected).
struct EngineAliasRequest {
    int targetCount = 0;   // entries of listNotAliased
    QString target;
    QString cabSource;     // a file name or "-- NO ALIAS --"
    QString soundSource;
    // The engines the selected lines stand for (engineTable indices); -1: the first
    // engine of that file name.
    int targetUnit = -1;
    int cabUnit = -1;
    int soundUnit = -1;
};

// "Alias from &Engine". True when the alias was made.
bool aliasFromEngine(const AliasContext& context, const EngineAliasRequest& request);

// "Alias &cabs from Folder" after the picker: pickedCvf is the picked file's full path.
// unit: the target's engineTable index (-1: the first engine named target).
bool aliasCabsFromFolder(const AliasContext& context, const QString& target, const QString& pickedCvf,
                         int unit = -1);

// "Alias &sounds from Folder" after the two pickers.
bool aliasSoundsFromFolder(const AliasContext& context, const QString& target, const QString& cabSoundPath,
                           const QString& engineSoundPath, int unit = -1);

// After a folder alias: offers to erase the engine's sub-folder ("CABVIEW" or "SOUND").
// Not offered when a picked file lies inside it; names the other engines of the same
// folder that still use it. When the engine has a backup, the folder is moved whole
// beside it, so that the restore puts it back; without one it goes to the trash.
void offerSubFolderErase(const AliasContext& context, const QString& subFolder, int engineIndex,
                         const QStringList& pickedFiles);

// "Restore engine": puts the engine as it was before its first alias back, together
// with the cab-view and sound files that alias replaced and the sub-folders erased
// after a folder alias.
// A backup stopped before it was complete is never taken for one; what it holds that
// the tree lacks comes back, and the message names what could not.
// Without the engine's backup but with its backup folder (an alias stopped before it
// backed up the engine file), that folder is taken back instead when it bears the mark
// of one an alias made and is the user's: copies of the user's own that the tree lacks
// come back; a copy goes only where the engine's folder holds its bytes in a regular
// file of its own (no link, not another name of the same file), and a temporary of one
// stopped part-way only where its bytes begin such a file; the rest stays and is named,
// another user's files with their owner. True when the engine or its folder was taken
// back.
bool restoreEngine(const AliasContext& context, const QString& target, int unit = -1);

// Called after every file operation of an alias or a restore (empty: nothing). Tests
// stop an operation there, standing in for a kill.
void setAliasStepHook(std::function<void()> hook);

// For tests: a probe that returns true for a path makes the renaming of that file or
// folder fail, as a file system that refuses it would.
void setAliasRenameProbe(std::function<bool(const QString& from)> probe);

// Deletes the scratch engine copies this run made (and nothing else).
void deleteScratchEngines();

// Where an engine's backups lie: the file "<ENGINE>.bk" and the folder of replaced
// cab-view and sound files beside it.
QString engineBackupPath(const QString& folderPath, const QString& listText);
QString folderBackupPath(const QString& folderPath, const QString& listText);
// The file that marks an engine's backup folder as one an alias made: without an engine
// backup, only a folder of the user's own that bears it is taken back by the restore.
QString backupMarkPath(const QString& backupRoot);
