#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

#include <sys/types.h>

struct stat;

// Every file the program writes goes through here: the bytes go to a temporary file
// in the target's folder which then replaces the target, so a failed write never
// leaves half a file and never destroys the old one. A target that is a link is
// replaced by a regular file: nothing is ever written through a link.
//
// Whoever runs the program, what it makes stays with the folder it lies in: a file
// that replaces another keeps that file's owner, group, mode and access ACL; a new one takes the
// owner and group of its folder (only the super-user can give a file away; for anyone
// else the file is theirs, its group as the folder's setgid bit gives it) and the
// usual mode under the umask, never more open than the folder is to others. The
// temporary has that owner and group from the moment it is made, before any byte, and
// is readable by its owner alone until it is renamed; a folder made here has its owner,
// group and mode before anything is put into it. So even a killed run leaves in a
// user's folder nothing the user cannot remove.
struct WriteResult {
    bool ok = false;
    QString error; // human-readable reason when !ok
    bool diskFull = false; // the reason is a full disk (or a size limit)
    bool inTheWay = false; // with AtomicWriteRules::noReplace: something lies at the path
    explicit operator bool() const { return ok; }
};

WriteResult writeFileAtomically(const QString& path, QByteArrayView bytes);

// The same for a checked path (see OwnHome::checked) whose file only its user may
// read: the bytes go to a new file beside `path`, made exclusively and for the user
// alone, synced, then given `mode` and renamed over whatever lies at `path` by then. A
// link put there after the check is replaced, never written through, and no one else
// can open the new file before it has its mode. A kill leaves the old file whole; the
// next start-up removes the new one. The folder itself must be no link.
WriteResult replaceFileAtomically(const QString& path, QByteArrayView bytes, unsigned mode);

// Appends by rewriting the whole file (old content + bytes) atomically. Reports are
// small, and this keeps them whole even when the program dies mid-write.
WriteResult appendFileAtomically(const QString& path, QByteArrayView bytes);

// The one writer under the functions above and the safe rewrite (SafeRewrite.h).
struct AtomicWriteRules {
    // The permission bits the file gets; nullopt: as the owner rule above gives them.
    std::optional<unsigned> mode;
    // The file takes its owner and group (and, without `mode`, its permission bits) from
    // this one instead, e.g. a backup from the file it keeps. nullptr: the rule above.
    const struct stat* like = nullptr;
    // The group the file gets, e.g. a file brought back the one of its copy: the
    // super-user gives any, anyone else one they are in. nullopt: that of `like`, or the
    // rule above.
    std::optional<gid_t> group;
    // The access ACL the file gets, as FileAcl reads it (empty: none), e.g. a backup the
    // one of the file it keeps. nullopt: a file replaced in place keeps its own.
    std::optional<QByteArray> accessAcl;
    // A file of the program's own (the settings file): its folder must be no link, and
    // the temporary is noted as such for the start-up's clean-up.
    bool programsOwn = false;
    // The target's folder, opened and checked by the caller (see CheckedFolder): the file
    // is made, renamed and removed through it, never through the path's folders again.
    // -1: the folder the path names.
    int folder = -1;
    // The file is put in only where nothing lies at the path, up to the very rename
    // (a file another put there after the caller looked stays): else the write fails
    // with inTheWay and leaves nothing behind.
    bool noReplace = false;
};
// A file whose group comes from another file (`like`, `group`, or the file it replaces)
// and that cannot be given that group gives its own group no more than others: what
// that group might do was meant for the other one. Errors name the file:
// "\"<native path>\" could not be written: <why>".
WriteResult replaceFileWith(const QString& path, QByteArrayView bytes, const AtomicWriteRules& rules = {});

// Makes the folder `path` in its existing parent under the same owner rule as a new
// file: the parent's owner and group (the super-user only), mode 0777 under the umask
// and no more open than the parent, the parent's setgid bit kept. 0, or the errno of
// the failure (EEXIST when anything lies there).
int makeFolderLikeItsParent(const QString& path);
// The same, but for its owner alone (mode 0700) until the caller gives it the access it
// is to have: a run stopped in between leaves it no more open than that. `privateMode`
// may add the sticky bit (01700), by which a caller tells such a folder, made and not
// yet given its access, from one that has it.
int makePrivateFolderLikeItsParent(const QString& path, unsigned privateMode = 0700);

// The mode a new file (folder: true, a folder) made in a folder of mode `folderMode`
// gets: 0666 (0777) under the process's umask, with no bit for the group or others
// that the folder does not give them, and the folder's setgid bit for a folder.
unsigned newEntryMode(unsigned folderMode, bool folder);
