#pragma once

#include "common/AtomicFile.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <functional>

// Every rewrite of a file of the user's MSTS installation goes through here, so a
// failed or refused rewrite never harms the old file and the caller can tell the
// user what really happened.

// What was read, to notice a change on disk before writing.
struct FileSnapshot {
    QString path;
    QByteArray bytes;
    qint64 size = -1;
    QDateTime modified;
    bool ok = false;
    QString error; // why it could not be read (native path), when !ok
};

// Reads a regular file whole, at most maxBytes (a larger file, a folder, FIFO or
// device does not count as read). A link is read through.
FileSnapshot snapshotUserFile(const QString& path, qint64 maxBytes);

enum class BackupRule {
    None,
    KeepFirst, // an existing backup is kept, never overwritten
    Replace,
};

enum class RewriteOutcome {
    Unchanged, // the new bytes equal the old ones: nothing was written
    Changed,
    Failed,
};

struct RewriteResult {
    RewriteOutcome outcome = RewriteOutcome::Failed;
    bool backupMade = false;
    QString backupPath;
    bool originalIntact = true; // true whenever outcome != Changed
    QString error;              // human-readable reason when Failed (native paths)
};

// Refuses (Failed) when the file's size, time stamp or bytes differ from the
// snapshot; makes the backup by copying and verifying it (never by renaming the
// original away); writes newBytes to a temporary file in the same folder and renames
// it over the original, keeping its owner, group, permission bits and access ACL (the
// backup takes them from the original too). A link is never written through: rewriting a link
// fails, and a backup that is a link is replaced, not followed.
RewriteResult rewriteUserFile(const FileSnapshot& snapshot, QByteArrayView newBytes,
                              const QString& backupPath = {}, BackupRule rule = BackupRule::None);

// Puts the verified bytes of `source` (e.g. a scratch copy) over `target` in one
// atomic step, with the same change check against `targetSnapshot` (pass a default
// snapshot to skip it). Unchanged when the target already holds those bytes.
RewriteResult restoreUserFile(const QString& source, const QString& target,
                              const FileSnapshot& targetSnapshot = {});

// Writes `bytes` to a new file beside `path` (named, noted and made as a rewrite's
// temporary), syncs it, checks it by reading it back and renames it over `path`: a
// link there is replaced, never written through. The steps of a rewrite without its
// change check and backup: the atomic writer itself (replaceFileWith).
WriteResult replaceWithNewFile(const QString& path, QByteArrayView bytes);

// For tests: called after each file operation of the atomic writer (every rewrite,
// restore and write), with its name ("create": made, with its owner and group;
// "write", "sync", "verify", "mode", "close", "rename", "sync folder"), and of
// makeFolderLikeItsParent ("make folder": made, with its owner, group and mode). It
// stands in for a kill or a full disk right there: a probe that throws leaves
// everything as a killed run would, and a non-zero error number it returns fails that
// operation.
using FileOperationProbe = std::function<int(const char* operation)>;
void setFileOperationProbe(FileOperationProbe probe);
// What the probe says after `operation`: 0 when none is set.
int probedFileOperation(const char* operation);
