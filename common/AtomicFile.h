#pragma once

#include <QByteArray>
#include <QString>

// Every file the program writes goes through here: the bytes go to a temporary file
// in the target's folder which then replaces the target, so a failed write never
// leaves half a file and never destroys the old one. A target that is a link is
// replaced by a regular file: nothing is ever written through a link.
struct WriteResult {
    bool ok = false;
    QString error; // human-readable reason when !ok
    bool diskFull = false; // the reason is a full disk (or a size limit)
    explicit operator bool() const { return ok; }
};

WriteResult writeFileAtomically(const QString& path, QByteArrayView bytes);

// The same for a checked path (see OwnHome::checked) whose file only its user may
// read: the bytes go to a new file beside `path`, made exclusively and for the user
// alone, synced, then given `mode` and renamed over whatever lies at `path` by then. A
// link put there after the check is replaced, never written through, and no one else
// can open the new file before it has its mode. A kill leaves the old file whole; the
// next start-up removes the new one.
WriteResult replaceFileAtomically(const QString& path, QByteArrayView bytes, unsigned mode);

// Appends by rewriting the whole file (old content + bytes) atomically. Reports are
// small, and this keeps them whole even when the program dies mid-write.
WriteResult appendFileAtomically(const QString& path, QByteArrayView bytes);
