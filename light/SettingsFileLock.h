#pragma once

#include <QString>

#include <chrono>

struct stat;

// Writers of the light edition's settings file take turns through this lock, so that
// two copies of the program running at once never lose each other's values: a writer
// holds it only while it reads the file, changes one value and writes it back.
//
// The turn is fair: a writer that has to wait says so, and a writer that comes along
// while others wait lets them go first (for half a second at most), so a copy that
// writes without a pause cannot keep another from its turn. The wait is bounded, and
// each write waits again: a copy that was kept waiting once is not given up on for
// the rest of its run.
//
// The lock lies on an empty file of its own in the settings folder, made for the user
// alone (0600) and opened for reading only: nobody but the user can open it, so no
// other user can hold a turn, nor make a copy wait while it "waits" itself. One found
// open to others (a backup restored without its modes leaves it so) is never used as
// it stands, since whoever opened it then keeps that handle after any change of mode:
// a fresh one takes its place, and a copy that took its turn at a file replaced
// meanwhile takes it again at the new one. Nothing is ever written to it, so a backup
// restored read-only does not matter. The system drops the lock when its holder ends,
// so a copy that dies leaves nothing stale behind.
class SettingsFileLock {
public:
    enum class Outcome {
        Held,        // this writer's turn
        Busy,        // another program of the user's held the lock for the whole wait
        NotLockable, // no turn can be taken here (see error())
        Unwritable,  // nothing can be made in the folder, so nothing can be stored there to take turns at
    };

    // `folder`: a checked path (see OwnHome::checked) of a folder of the user's own.
    explicit SettingsFileLock(const QString& folder);
    // `folder`: the open descriptor of a checked folder of the user's own (see
    // CheckedFolder), through which alone the turns are taken; the caller keeps it open.
    explicit SettingsFileLock(int folder);
    ~SettingsFileLock();
    SettingsFileLock(const SettingsFileLock&) = delete;
    SettingsFileLock& operator=(const SettingsFileLock&) = delete;

    Outcome acquire(std::chrono::milliseconds bound);
    void release();
    // Why no turn could be taken, in words for a message.
    QString error() const { return m_error; }

private:
    static constexpr const char* kTurnsName = ".Vantorel Light.turns";

    // Opens the file in `folder` (a descriptor), a fresh one when the one there is open
    // to others; Held when m_fd is it.
    Outcome openTurns(int folder);
    // Puts a fresh file in the place of `open`, the one found open to others, when it is
    // still there; 0, or why nothing could be made or removed (errno).
    static int replaceOpenTurns(int folder, const struct stat& open);
    // Whether the file's name in `folder` still leads to the file m_fd holds.
    bool isStillNamed(int folder) const;

    QString m_folder;
    int m_folderFd = -1; // not owned
    QString m_error;
    int m_fd = -1;
};
