#pragma once

#include <QString>

#include <optional>

#include <sys/stat.h>
#include <sys/types.h>

// The folders the program keeps its own things in below the running user's home (the
// light edition's settings, the trash). Started with another user's environment, as
// "sudo -E" does, $HOME and the XDG folders lead into that user's home: whatever the
// program made there would belong to the running user and lock the home's owner out
// of it. Such a folder is never used; the home the password database gives the running
// user is used instead, and where that cannot be had either, nothing is.
//
// Every folder handed out is a checked path: its links resolved once, here, and each
// of its parts a real folder nobody but the user and the super-user can change. A later
// use of that path reaches what was checked, whatever anyone turns meanwhile; the
// caller goes on through it, never again through the path it asked about.
class OwnHome {
public:
    struct Place {
        QString folder; // empty when there is none
        QString whyNot; // why, in words for a message ("... belongs to another user ...")
    };

    // $XDG_CONFIG_HOME (when absolute), else $HOME/.config; below the home of the
    // password database when that belongs to another user.
    static Place configHome();
    // $XDG_DATA_HOME (when absolute), else $HOME/.local/share; the same way.
    static Place dataHome();
    // `wanted` when it is the user's own, else `belowHome` inside the home of the
    // password database.
    static Place ownFolder(const QString& wanted, const QString& belowHome);

    // The one rule for every place the program keeps its own things in (settings and
    // their turns, the trash, the program and data folder, scratch files): why someone
    // other than the user and the super-user could rename or replace entries of the
    // folder `st` describes (with `newEntries`: or make new ones there; of a file, with
    // `newEntries`: or write it); empty when nobody could. The folder must be the user's or the
    // super-user's, and writable by nobody else: not by all, and by its group only when
    // that group is no one else's (everyone in it, listed or as a user whose primary group
    // it is, is the user or the super-user, as in the group root). An access ACL counts as
    // well: a user named in it other than the user and the super-user, or a group named in
    // it that is not no one else's, with write that its mask lets through. The sticky bit
    // keeps others from renaming what is not theirs, not from making things of their own.
    // `othersReachIt`: whether anyone else may reach it at all; a place below a folder no
    // one else may pass (see othersMayEnter) is the user's whoever its mode or ACL lets
    // write, as long as it is the user's or the super-user's. The walk that holds the way
    // to it tells (CheckedFolder::othersMayReach). `fd` is a descriptor of what `st`
    // describes (one only to find things by, O_PATH, will do): the ACL is read from it,
    // never by a name someone could turn meanwhile. `owner`: the other owner's name, when
    // that is why.
    static QString whyOthersCanChange(const QString& folder, int fd, const struct stat& st, bool newEntries,
                                      QString* owner = nullptr, bool othersReachIt = true);
    // Whether anyone but the user and the super-user may pass through the folder `fd`
    // (`st`), by its mode and its access ACL, with the same rule for who counts as others.
    // What lies below a folder nobody else may pass is out of their reach whatever its mode.
    static bool othersMayEnter(int fd, const struct stat& st);
    // Whether anyone but the user and the super-user may write the file or folder `fd`
    // (`st`) by its mode and its access ACL, with the same rule for who counts as others.
    static bool othersMayWrite(int fd, const struct stat& st);
    // "<path> is not a full path": the one text for a path that does not start at the root.
    static QString notAbsoluteText(const QString& path);

    // `path` (absolute) checked part by part from the root down, each part once: a link
    // on the way is followed only when it is the user's or the super-user's, and every
    // folder reached must pass whyOthersCanChange(), from the root down: a home that
    // lies in another user's folder, or in one others may rename entries in (no sticky
    // bit), is not the user's own, since they could put a home of theirs in its place.
    // Below a folder nobody else may pass, only whose a folder is counts. A file the path
    // ends in must pass it too, where others may reach it (or it has other names). What
    // does not exist yet is kept as written, below a folder nobody else can make things
    // in. The folder member is the path with its links resolved, empty with whyNot when
    // the check fails.
    static Place checked(const QString& path);

    // Whether the program may make and replace things at `path` (a folder or a file,
    // which need not exist yet): it passes checked().
    static bool isOwn(const QString& path);
    // The other user whose folder, file or link makes checked(path) fail, by name (or
    // number); empty when none does.
    static QString otherOwner(const QString& path);

    // A user's name in the password database, else the number.
    static QString userName(uid_t uid);
    // The running user's home in the password database; empty when it gives none.
    static QString passwordHome();
    // Tests stand in for the password database (nullopt: the real one again).
    static void setPasswordHomeForTesting(const std::optional<QString>& home);
};
