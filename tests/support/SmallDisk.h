#pragma once

#include <QString>

#include <csignal>
#include <sys/resource.h>

// A tiny file system of its own (tmpfs of `bytes` bytes) mounted on `folder` for the
// lifetime of the object: a disk that really fills up. Needs the super-user (the
// mount lives in the calling thread's own mount namespace); active() is false
// otherwise, and whyNot() says why.
class SmallDisk {
public:
    SmallDisk(const QString& folder, qint64 bytes);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool active() const { return m_active; }
    QString whyNot() const { return m_whyNot; }

private:
    QString m_folder;
    bool m_active = false;
    QString m_whyNot;
};

// Makes every write past `limit` bytes fail (EFBIG) for the lifetime of the object:
// a disk that fills up in the middle of a write, for any user.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t limit)
    {
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit small = m_old;
        small.rlim_cur = limit;
        m_ok = setrlimit(RLIMIT_FSIZE, &small) == 0;
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool ok() const { return m_ok; }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
    bool m_ok = false;
};
