#pragma once

#include <QString>

#include <gtest/gtest.h>

// Makes a folder really unwritable for the lifetime of the object, also for the
// super-user (tests run as root in CI, where permission bits stop nothing):
// - an ordinary user: the folder's write bits are taken away;
// - root: the folder is bind-mounted read-only onto itself in a mount namespace of
//   the calling thread's own, so nothing outside this thread sees it.
// Afterwards a probe checks that neither creating a file nor access(W_OK) succeeds;
// when it cannot be arranged, active() is false and whyNot() says why (skip then:
// a permission test must never pass silently without its read-only folder).
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const QString& folder);
    ~ReadOnlyFolder();
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    bool active() const { return m_active; }
    QString whyNot() const { return m_whyNot; }

private:
    enum class Kind { None, Permissions, BindMount };
    void undo();

    QString m_folder;
    Kind m_kind = Kind::None;
    unsigned m_oldMode = 0;
    bool m_active = false;
    QString m_whyNot;
};

// Declares `guard` making `folder` read-only for the rest of the scope, or skips the
// test when that is impossible here.
#define VANTOREL_READ_ONLY_FOLDER(guard, folder)                                      \
    ReadOnlyFolder guard(folder);                                                     \
    if (!guard.active())                                                              \
    GTEST_SKIP() << "a read-only folder cannot be made here: " << guard.whyNot().toStdString()

// Runs `body` while `folder` is read-only; marks the test skipped and returns false
// (body not run) when it cannot be made read-only.
template<typename Body>
bool withoutWriteAccess(const QString& folder, Body&& body)
{
    ReadOnlyFolder guard(folder);
    if (!guard.active()) {
        const std::string why = guard.whyNot().toStdString();
        [&why] { GTEST_SKIP() << "a read-only folder cannot be made here: " << why; }();
        return false;
    }
    body();
    return true;
}

// Moves the calling thread (once) into a mount namespace of its own with private
// propagation, so mounts made for a test stay inside it. Needs the super-user;
// false with the reason otherwise.
bool enterPrivateMountNamespace(QString* whyNot = nullptr);
