/*
 * Plants paths that are not ordinary unit files into a generated installation: FIFOs, links to
 * /dev/zero and /dev/null, link loops, 40 GiB sparse files, and unit files whose sound reference
 * climbs out of its folder or nests 200,000 levels deep. Each path that is made is appended to
 * result.hostilePaths, and the return value is false once any counted step fails. Sparse files
 * depend on the file system: whether they could be made is reported in result.sparseFilesMade, and
 * the first sparse file does not count against the return value. The calls used are POSIX ones:
 * mkfifo, symlink and stat.
 */
#include "tools/mstsgen/MstsGenerator.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// 40 GiB, reached by resize alone, so it only takes disk room on a file system without holes.
constexpr qint64 kHugeSize = 40LL * 1024 * 1024 * 1024;

QByteArray local(const QString& path)
{
    // Converts the path to the local 8-bit file name encoding that the POSIX calls take.
    return QFile::encodeName(path);
}

bool makeFifo(const QString& path)
{
    // Fails if the path already exists.
    return ::mkfifo(local(path).constData(), 0600) == 0;
}

bool makeLink(const QString& target, const QString& path)
{
    // symlink does not need its target to exist, so the loops a→b, b→a and loop.con→loop.con can
    // be made.
    return ::symlink(local(target).constData(), local(path).constData()) == 0;
}

// A huge file that takes no room: false when the file system cannot make one (then
// nothing is left behind).
bool makeSparse(const QString& path, const QByteArray& head = {})
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // The head is written first, and the resize that follows leaves the rest as a hole.
    if (!head.isEmpty() && file.write(head) != head.size())
        return false;
    if (!file.resize(kHugeSize)) {
        file.remove();
        return false;
    }
    file.close();
    struct stat st {};
    // st_blocks counts 512-byte units. More than 1 MiB really allocated means the file system
    // filled the file instead of leaving a hole, so the file is removed and false is returned.
    if (::stat(local(path).constData(), &st) != 0 || qint64(st.st_blocks) * 512 > (1 << 20)) {
        QFile::remove(path);
        return false;
    }
    return true;
}

QString repeated(const QString& piece, int count)
{
    QString out;
    out.reserve(piece.size() * count);
    for (int i = 0; i < count; ++i)
        out += piece;
    return out;
}

} // namespace

bool plantHostileFiles(GeneratorResult& result)
{
    bool ok = true;
    // Once one step fails, ok stays false; only paths that were made are recorded.
    auto note = [&](bool done, const QString& path) {
        ok = ok && done;
        if (done)
            result.hostilePaths.append(path);
    };
    const QString trainset = result.trainsetPath;
    const QString consists = result.consistsPath;
    QDir().mkpath(consists);

    // Unit and consist names that are no regular files.
    for (const char* folder : {"HostileFifo", "HostileDevices", "HostileSparse", "HostileLoop"})
        ok = ok && QDir().mkpath(trainset + u'/' + QLatin1String(folder));
    note(makeFifo(trainset + QStringLiteral("/HostileFifo/fifo.eng")), trainset + QStringLiteral("/HostileFifo/fifo.eng"));
    note(makeFifo(trainset + QStringLiteral("/HostileFifo/fifo.wag")), trainset + QStringLiteral("/HostileFifo/fifo.wag"));
    note(makeLink(QStringLiteral("/dev/zero"), trainset + QStringLiteral("/HostileDevices/zero.eng")),
         trainset + QStringLiteral("/HostileDevices/zero.eng"));
    note(makeLink(QStringLiteral("/dev/zero"), trainset + QStringLiteral("/HostileDevices/zero.wag")),
         trainset + QStringLiteral("/HostileDevices/zero.wag"));
    note(makeLink(QStringLiteral("/dev/null"), trainset + QStringLiteral("/HostileDevices/null.wag")),
         trainset + QStringLiteral("/HostileDevices/null.wag"));
    note(makeLink(trainset + QStringLiteral("/HostileLoop/b.eng"), trainset + QStringLiteral("/HostileLoop/a.eng")),
         trainset + QStringLiteral("/HostileLoop/a.eng"));
    note(makeLink(trainset + QStringLiteral("/HostileLoop/a.eng"), trainset + QStringLiteral("/HostileLoop/b.eng")),
         trainset + QStringLiteral("/HostileLoop/b.eng"));
    note(makeFifo(consists + QStringLiteral("/fifo.con")), consists + QStringLiteral("/fifo.con"));
    note(makeLink(QStringLiteral("/dev/zero"), consists + QStringLiteral("/zero.con")), consists + QStringLiteral("/zero.con"));
    note(makeLink(consists + QStringLiteral("/loop.con"), consists + QStringLiteral("/loop.con")),
         consists + QStringLiteral("/loop.con"));

    // Huge sparse files: a bare one under a unit name and a consist name, one with a
    // good header, and the cab view, sound and shape definition of a good engine.
    const QByteArray header = QByteArray("\xFF\xFE", 2) + [] {
        QByteArray out;
        // The header line is written low byte first after the FF FE mark, which is UTF-16
        // little-endian.
        for (const QChar c : mstsHeaderLine(QLatin1Char('D')) + QStringLiteral("\r\n")) {
            out.append(char(c.unicode() & 0xFF));
            out.append(char(c.unicode() >> 8));
        }
        return out;
    }();
    const QString big = trainset + QStringLiteral("/HostileBig");
    ok = ok && QDir().mkpath(big + QStringLiteral("/CABVIEW")) && QDir().mkpath(big + QStringLiteral("/SOUND"));
    result.sparseFilesMade = makeSparse(trainset + QStringLiteral("/HostileSparse/sparse.eng"));
    // The other sparse files are tried only if the first one worked; from then on their failures
    // count in ok.
    if (result.sparseFilesMade) {
        result.hostilePaths.append(trainset + QStringLiteral("/HostileSparse/sparse.eng"));
        // The consist file gets no header; the others start with a proper header and then the
        // hole.
        for (const QString& path : {trainset + QStringLiteral("/HostileSparse/headed.wag"),
                                    consists + QStringLiteral("/sparse.con"), big + QStringLiteral("/CABVIEW/big.cvf"),
                                    big + QStringLiteral("/SOUND/big.sms"), big + QStringLiteral("/big.sd")})
            note(makeSparse(path, path.endsWith(QStringLiteral(".con")) ? QByteArray() : header), path);
    }

    // A readable engine whose cab view, sound and cab sound name the huge files.
    EngineSpec engine;
    engine.wagonName = QStringLiteral("HostileBig");
    engine.displayName = QStringLiteral("Hostile big files");
    engine.shapeFile = QStringLiteral("big.s");
    engine.cabView = QStringLiteral("big.cvf");
    engine.soundFile = QStringLiteral("big.sms");
    engine.cabSound = QStringLiteral("big.sms");
    note(writeEngineFile(big + QStringLiteral("/HostileBig.eng"), engine), big + QStringLiteral("/HostileBig.eng"));
    // The shape is one real byte, so of this engine's files only the cab view, the sounds and
    // big.sd are huge.
    QFile shape(big + QStringLiteral("/big.s"));
    ok = ok && shape.open(QIODevice::WriteOnly) && shape.write("x") == 1;

    // A sound reference that climbs out of the MSTS folder (from the unit's SOUND
    // folder it names outside.sms beside the MSTS folder), and one of 200,000 elements.
    for (const auto& [name, sound] :
         {std::pair{QStringLiteral("HostileClimb"), repeated(QStringLiteral("..\\"), 5) + QStringLiteral("outside.sms")},
          std::pair{QStringLiteral("HostileDeep"), repeated(QStringLiteral("a\\"), 200000) + QStringLiteral("x.sms")}}) {
        const QString folder = trainset + u'/' + name;
        ok = ok && QDir().mkpath(folder);
        // The sound path uses backslash separators, e.g. five "..\" steps for HostileClimb.
        WagonSpec wagon;
        wagon.wagonName = name;
        wagon.displayName = name;
        wagon.soundFile = sound;
        note(writeWagonFile(folder + u'/' + name + QStringLiteral(".wag"), wagon), folder + u'/' + name + QStringLiteral(".wag"));
    }
    return ok;
}
