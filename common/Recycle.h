#pragma once

#include <QString>

struct stat;

// Deleting with undo: the item goes to the desktop's trash, never gone for good.
enum class RecycleResult { Recycled, Refused, Missing, Failed };

// Moves the file or folder to the trash without asking: where it lies there now, or,
// when it stayed where it was, why (naming the trash folder when the trash is the
// cause). The trash is the running user's own, never one in another user's home.
struct TrashMove {
    QString inTrash;
    QString error;
    explicit operator bool() const { return !inTrash.isEmpty(); }
};
TrashMove moveToTrash(const QString& path);
// The same for the very file or folder `judged` describes, as its caller found it: what
// lies at `path` in its place stays where it is.
TrashMove moveToTrash(const QString& path, const struct stat& judged);

// Takes an item moveToTrash moved (`inTrash`, as it said) back to `path`, never over
// anything that lies there now, and drops the trash's record of it. False, with the item
// left in the trash, when it cannot be moved back.
bool takeBackFromTrash(const QString& inTrash, const QString& path);

// Asks "are you sure" through the questions interface (unless confirm is false,
// for callers that have just asked their own question), then moves the file or
// folder to the trash. Never falls back to permanent deletion: when the move fails
// the user is told and the item stays. A missing path changes nothing and asks
// nothing. Only Recycled means the item is gone.
RecycleResult recycleFile(const QString& path, bool confirm = true);
