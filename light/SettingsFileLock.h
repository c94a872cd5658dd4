#pragma once

#include <QString>

#include <chrono>

// Writers of the light edition's settings file take turns through this lock, so that
// two copies of the program running at once never lose each other's values: a writer
// holds it only while it reads the file, changes one value and writes it back.
//
// The turn is fair: a writer that has to wait says so, and a writer that comes along
// while others wait lets them go first (for half a second at most), so a copy that
// writes without a pause cannot keep another from its turn. The wait is bounded, and each write waits again: a copy
// that was kept waiting once is not given up on for the rest of its run.
//
// The lock is a record lock on a small file beside the settings file; the system drops
// it when its holder ends, so a copy that dies leaves nothing stale behind. The file
// stays (removing it could let two writers hold two different locks).
class SettingsFileLock {
public:
    enum class Outcome {
        Held,          // this writer's turn
        Busy,          // another copy held the file for the whole wait
        NotAFile,      // something that is not a file lies in the lock file's place
        NotLockable,   // no lock can be had here (read-only folder, no locks on the disk)
    };

    explicit SettingsFileLock(const QString& lockFile);
    ~SettingsFileLock();
    SettingsFileLock(const SettingsFileLock&) = delete;
    SettingsFileLock& operator=(const SettingsFileLock&) = delete;

    Outcome acquire(std::chrono::milliseconds bound);
    void release();

private:
    QString m_path;
    int m_fd = -1;
};
