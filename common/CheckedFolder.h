#pragma once

#include <QString>
#include <QStringList>

#include <sys/types.h>

// A folder opened once, part by part from the root, and then used only through its
// descriptor (openat, mkdirat, renameat, unlinkat): whatever anyone turns or renames
// on the way afterwards, what is done lands in the folder that was checked.
//
// On the way, a link is followed only when it is the running user's or the
// super-user's; with OwnOnly, every folder reached must pass the one rule for the
// user's own places, OwnHome::whyOthersCanChange(), from the root down (the folders
// above the user's home too: another user's folder there could swap the home), and a
// folder is made only in one nobody else can make things in, so nothing another user
// can write, turn or hold steers the way. Below a folder nobody else may pass (a home
// of mode 0700), nobody else reaches anything, whatever a mode or ACL further down
// would let them write: there the rule asks only whose each folder is.
class CheckedFolder {
public:
    enum class Owners {
        OwnOnly, // every folder on the way is the running user's own (OwnHome's rule)
        Any,     // folders may be anyone's (a disk's mount point); links still are not
    };

    CheckedFolder() = default;
    ~CheckedFolder();
    CheckedFolder(CheckedFolder&& other) noexcept;
    CheckedFolder& operator=(CheckedFolder&& other) noexcept;
    CheckedFolder(const CheckedFolder&) = delete;
    CheckedFolder& operator=(const CheckedFolder&) = delete;

    // Opens the folder at `path` (absolute). With `make`, missing folders on the way
    // are made, each 0700 whatever the umask. With `rest` (and without `make`), what
    // does not exist yet is no failure, and neither is a file of the user's own the path
    // ends in (with OwnOnly: one nobody else may write, by the same rule): the folder
    // opened is the deepest that exists (for names not made yet, one nobody else can
    // make things in), and `rest` the names below it.
    static CheckedFolder open(const QString& path, Owners owners, bool make, QStringList* rest = nullptr);

    // A folder directly inside this one, named `name`: a real folder (never a link),
    // with OwnOnly the running user's own, made 0700 when missing and `make` is set.
    // `what` names it in the reason ("the trash folder").
    CheckedFolder sub(const QString& name, bool make, const QString& what, Owners owners = Owners::OwnOnly) const;

    bool isOpen() const { return m_fd >= 0; }
    int fd() const { return m_fd; }
    // The folder's path without links, as reached; for messages and for the caller's
    // records, never to be used again for a change.
    QString path() const { return m_path; }
    dev_t device() const { return m_device; }
    // Why it could not be opened, in words for a message; empty when open.
    QString whyNot() const { return m_whyNot; }
    // Whether it was not opened because a folder or link on the way is another user's or
    // can be changed by other users.
    bool anotherUsersOnTheWay() const { return m_anotherUsers; }
    // The other user whose folder, file or link it is not opened for; empty when none.
    QString otherOwner() const { return m_otherOwner; }
    // Whether it was not opened because a folder above the user's own home fails the
    // rule: then the home is not the user's own, and whyNot() says so.
    bool homeNotOwn() const { return m_homeNotOwn; }
    // Whether anyone but the user and the super-user may reach what this folder holds:
    // every folder from the root down to this one lets them pass (OwnHome::othersMayEnter),
    // as judged on the descriptors of the walk. Below a folder that lets no one else pass,
    // the rule asks only whose a place is. Always true with Owners::Any.
    bool othersMayReach() const { return m_othersMayReach; }

private:
    int m_fd = -1;
    QString m_path;
    dev_t m_device = 0;
    QString m_whyNot;
    bool m_anotherUsers = false;
    QString m_otherOwner;
    bool m_homeNotOwn = false;
    bool m_othersMayReach = true;
};
