#pragma once

#include <QString>

#include <optional>

#include <sys/types.h>

// The folders the program keeps its own things in below the running user's home (the
// light edition's settings, the trash). Started with another user's environment, as
// "sudo -E" does, $HOME and the XDG folders lead into that user's home: whatever the
// program made there would belong to the running user and lock the home's owner out
// of it. Such a folder is never used; the home the password database gives the running
// user is used instead, and where that cannot be had either, nothing is.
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

    // Whether the program may make and replace things at `path` (a folder or a file,
    // which need not exist yet): neither it nor any folder it lies in belongs to a user
    // other than the running user (the super-user's system folders aside for the
    // others), counted up to the running user's own home when it lies there.
    static bool isOwn(const QString& path);
    // The user who owns what is at `path` or the nearest folder above it, by name
    // (or number); empty when it is the running user or the super-user.
    static QString otherOwner(const QString& path);

    // A user's name in the password database, else the number.
    static QString userName(uid_t uid);
    // The running user's home in the password database; empty when it gives none.
    static QString passwordHome();
    // Tests stand in for the password database (nullopt: the real one again).
    static void setPasswordHomeForTesting(const std::optional<QString>& home);
};
