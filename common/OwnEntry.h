#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

#include <sys/stat.h>
#include <sys/types.h>

// The one answer to "is this entry of a user's installation the user's own, and still the
// one judged", for every step that removes, takes back, trusts or keeps what it finds
// there. Entries are judged by descriptor and name (fstatat, never through a link): their
// device and number, owner and change time.
//
// The user's own are the running user's entries; for the super-user, who may run the
// program in a user's installation, those of the owner of the folder they are judged in,
// as everything the program makes there is given to that owner. The super-user's count
// as the user's too: nobody else could have made them, and an earlier run by the
// super-user may have. Anything of another user's is never taken for the user's.
namespace OwnEntry {

// Whose entries are the user's own in the folder `folder` describes.
uid_t ownerIn(const struct stat& folder);
// The same for the folder at `path` (followed, as the folder it leads to); the running
// user where it cannot be reached.
uid_t ownerIn(const QString& path);

// Whether the entry `st` describes is the user's own (`own`, as ownerIn gives it).
bool isUsers(const struct stat& st, uid_t own);

// The entry `name` of an open folder as it is now, never followed through a link;
// nullopt when there is none.
std::optional<struct stat> at(int folderFd, const QByteArray& name);

// Whether two states describe the same entry (device and number).
bool sameEntry(const struct stat& a, const struct stat& b);

// Whether `now` is still the very entry judged as `judged`, as it was then: not one made
// since under a number the file system gave again, nor one whose owner or state changed.
// movedSince: it was moved away and back by this run meanwhile, which changes its change
// time but not the time its bytes were written, which counts instead.
bool stillAsJudged(const struct stat& now, const struct stat& judged, bool movedSince = false);

// Removes the entry `name` of an open folder while it is still the one judged, as
// stillAsJudged tells (a folder only while it is empty). 0, or the errno; ESTALE when another entry stands there now.
int removeJudged(int folderFd, const QByteArray& name, const struct stat& judged);

// Whether someone other than the user and the super-user could have written the file
// `fd` (`st`): it is not the user's own (see isUsers), or its mode or access ACL lets
// others write it, by the rule of the user's own places (OwnHome::othersMayWrite).
bool othersCouldWrite(int fd, const struct stat& st, uid_t own);

} // namespace OwnEntry
