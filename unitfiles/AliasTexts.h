#pragma once

#include <QString>

// The aliasing tools' own texts, spelled as the users of this program know them.
namespace AliasTexts {

inline const QString kNoAlias = QStringLiteral("-- NO ALIAS --");

inline const QString kOpenError = QStringLiteral("There has been an error while opening the file ");
inline const QString kWriteError = QStringLiteral("There has been an error while writing to the file ");
inline const QString kAliasError = QStringLiteral("An error ocurred while aliasing this engine");
inline QString containsError(const QString& path)
{
    return QStringLiteral("The file ") + path + QStringLiteral(" contains an error!");
}
inline const QString kErrorTitle = QStringLiteral("ERROR");
inline const QString kAliased = QStringLiteral("The locomotive has been aliased! Please test it to search for missing files\n"
                                               "and check if the alias has been sucsessful.");

inline const QString kNoEngines = QStringLiteral("There are no engines to alias!");
inline const QString kNoTarget = QStringLiteral("You must provide an engine to alias!");
inline const QString kNoCabSource = QStringLiteral("You must provide a cabview source to alias from or choose\n"
                                                   "\"-- NO ALIAS --\" to leave it unchanged!");
inline const QString kNoSoundSource = QStringLiteral("You must provide a sound source to alias from or choose\n"
                                                     "\"-- NO ALIAS --\" to leave it unchanged!");
inline const QString kSelfAlias = QStringLiteral("You cannot alias an engine to itself!");
inline const QString kIncompleteSounds = QStringLiteral("The set of two files needed for the aliasing of this engine is not complete!\n"
                                                        "You must choose one file for the cabview and two files for the sounds.");

inline const QString kNoRestoreTarget = QStringLiteral("You must provide an engine to restore!");
inline const QString kNothingToRestore = QStringLiteral("There is no engine to restore!");
inline QString restoreFailed(const QString& displayName)
{
    return QStringLiteral("There was an error while trying to restore the engine ") + displayName + QStringLiteral(" !");
}
inline QString restored(const QString& displayName)
{
    return QStringLiteral("The engine ") + displayName + QStringLiteral(" has been restored!");
}

inline const QString kEraseSubFolder = QStringLiteral("This engine contains a sub-folder no longer needed. Do you wish to erase it?");

// Said after a failure once everything written so far was taken back.
inline const QString kLeftAsItWas = QStringLiteral("The engine and its folders were left as they were.");
inline const QString kNotPutBack = QStringLiteral("These files could not be put back as they were:");
// Said when a sub-folder the user chose to erase could not be moved beside the engine's
// backup (the path and the cause follow).
inline QString subFolderNotErased(const QString& folder)
{
    return QStringLiteral("The sub-folder ") + folder
        + QStringLiteral(" was not erased and is left where it is, as it could not be moved beside the engine's "
                         "backup:");
}
// Said when other engines of the same folder still use a sub-folder offered for erasing.
inline const QString kSharedSubFolder = QStringLiteral("Other engines in this folder still use it:");

// Said when a folder to be used is a link or leads out of the installation.
inline QString refusedFolder(const QString& path)
{
    return path + QStringLiteral(" is a link or lies outside the TRAINSET folder, so nothing was changed.");
}
// Asked when "<ENGINE>.bk" could not bring the engine back.
inline QString staleBackup(const QString& path)
{
    return QStringLiteral("The backup ") + path
        + QStringLiteral(" is empty or holds no engine, so it could not bring the engine back.\n"
                         "Send it to the trash and keep the engine as it is now as its backup instead?");
}
inline QString backupHoldsNoEngine(const QString& path)
{
    return QStringLiteral("The backup ") + path + QStringLiteral(" holds no engine, so the engine was not restored.");
}
// Said when an alias from an engine would write a file where another user's file of
// that name lies.
inline QString belongsToAnotherUserUnchanged(const QString& path, const QString& owner)
{
    return QStringLiteral("The file ") + path + QStringLiteral(" belongs to another user (") + owner
        + QStringLiteral("), so nothing was changed.");
}
// Said when an alias would use a backup folder (the engine's, or a folder in it) that
// another user made.
inline QString folderOfAnotherUserUnchanged(const QString& path, const QString& owner)
{
    return QStringLiteral("The folder ") + path + QStringLiteral(" belongs to another user (") + owner
        + QStringLiteral("), so nothing was changed.");
}
// Said after "There is no engine to restore!" when "<ENGINE>.bk" is another user's.
inline QString backupOfAnotherUserKept(const QString& path, const QString& owner)
{
    return QStringLiteral("The backup ") + path + QStringLiteral(" belongs to another user (") + owner
        + QStringLiteral("), so it was neither read nor removed.");
}
// Said after a folder alias that found no line to rewrite.
inline QString nothingToAlias(const QString& path, const QString& keyword)
{
    return QStringLiteral("The file ") + path + QStringLiteral(" has no ") + keyword
        + QStringLiteral(" line indented by a tab or four blanks, so nothing was changed.");
}
// The parameter editors' words for a line the reader would have to cut.
inline const QString kLineTooLong = QStringLiteral("A line of the file is too long to be read whole.");
inline const QString kNotBroughtBack =
    QStringLiteral("These files of the backup were not brought back and are kept where they are:");
// Said after a restore that sent files of the engine's cab-view and sound folders, the
// user's own, to the trash: those the backup does not name, and (kMovedToTrashInPlace)
// those under a name it does whose bytes it does not hold.
inline const QString kMovedToTrash =
    QStringLiteral("These files, which the engine did not have before its first alias, have been moved to the trash:");
inline const QString kMovedToTrashInPlace =
    QStringLiteral("These files stood under the names of files the backup brought back, and have been moved to the "
                   "trash:");
// Said after a restore for links in the engine's cab-view and sound folders under the
// name of a file of the backup: the file stays in the backup (named with it).
inline const QString kLinksLeft =
    QStringLiteral("These links stand under the names of files of the backup and are left as they are:");
// Said after a restore that found files of the same name in a sub-folder made since
// one was erased.
inline const QString kErasedNotBroughtBack =
    QStringLiteral("These files of an erased sub-folder were not brought back, as the engine's folder now holds "
                   "others of the same name, and are kept where they are:");
// Said after "There is no engine to restore!" when the engine's backup folder, marked as
// one an alias made, was left by an alias stopped before it backed up the engine file
// (or, `used`, by an earlier restore that could not clear it away), and the restore took
// it back: removed, or kept with what it still holds named below, or kept as a part of
// it could not be removed.
inline QString partialBackupLead(const QString& folder, bool used)
{
    return used ? QStringLiteral("The backup ") + folder
            + QStringLiteral(" that an earlier restore brought back but could not clear away")
                : QStringLiteral("The incomplete backup ") + folder
            + QStringLiteral(" that a stopped alias left behind");
}
inline QString partialBackupTakenBack(const QString& folder, bool used = false)
{
    return partialBackupLead(folder, used) + QStringLiteral(" has been removed.");
}
inline QString partialBackupKept(const QString& folder, bool used = false)
{
    return partialBackupLead(folder, used)
        + QStringLiteral(" is kept, as it holds what was not brought back (named below).");
}
inline QString partialBackupNotRemoved(const QString& folder, const QString& path, const QString& cause,
                                       bool used = false)
{
    return partialBackupLead(folder, used) + QStringLiteral(" is kept, as ") + path
        + QStringLiteral(" could not be removed (") + cause + QStringLiteral(").");
}
// Said after "There is no engine to restore!" for a folder under the name of the engine's
// backup folder that cannot be shown to be one an alias made.
inline QString notAnAliasBackup(const QString& folder, const QString& why)
{
    return QStringLiteral("The folder ") + folder + QStringLiteral(" is not taken for a backup, as ") + why
        + QStringLiteral("; nothing in it was touched.");
}
inline const QString kBearsNoMark = QStringLiteral("it bears no mark of one that an alias made");
inline QString belongsToAnotherUser(const QString& name)
{
    return QStringLiteral("it belongs to another user (") + name + u')';
}
// Said after "There is no engine to restore!" for such a folder that holds nothing (or a
// mark stopped part-way only): an alias was stopped right after it made the folder.
inline QString emptyBackupFolderRemoved(const QString& folder)
{
    return QStringLiteral("The folder ") + folder + QStringLiteral(" held nothing to bring back and has been removed.");
}
inline QString emptyBackupFolderKept(const QString& folder, const QString& cause)
{
    return QStringLiteral("The folder ") + folder
        + QStringLiteral(" holds nothing to bring back and is kept, as it could not be removed (") + cause
        + QStringLiteral(").");
}
// Files of another user in a backup folder that no engine backup belongs to: never
// brought back as the user's, never removed. Each path is followed by its owner's name
// in brackets.
inline const QString kOthersNotBroughtBack =
    QStringLiteral("These belong to another user, so they were not brought back and are left where they are:");
inline const QString kPartialBroughtBack =
    QStringLiteral("These, which the engine's folders lacked, were brought back from it:");
inline const QString kBackupFolderKept =
    QStringLiteral("These backup folders were brought back in full but could not be removed, and are kept "
                   "where they are:");
// Backup folders a restore used that still hold what was not brought back (named with
// it): nothing is taken out of them.
inline const QString kBackupFolderKeptWhole =
    QStringLiteral("These backup folders hold what was not brought back, and are kept whole where they are:");

inline const QString kWarning = QStringLiteral(
    "WARNING: This option will modify the selected engine "
    "in the list \"Engine to alias\". It's advisable to leave the backup "
    "option checked. The existing cab and sound definition "
    "files will be replaced by the new ones. "
    "For more information see the Help file under the topic Aliasing ");

} // namespace AliasTexts
