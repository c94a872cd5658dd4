#include "common/AppState.h"
#include "common/Questions.h"
#include "common/SafeRewrite.h"
#include "common/ScratchFolder.h"
#include "consist/ConsistModel.h"
#include "tools/mstsgen/MstsGenerator.h"
#include "unitfiles/UnicodeFiles.h"
#include "unitfiles/UnitParameterRewrite.h"

#include "AsAnotherUser.h"
#include "ScopedEnvironment.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

std::string ownerOf(const QString& path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return "missing";
    return std::to_string(st.st_uid) + ':' + std::to_string(st.st_gid) + ' '
        + QString::number(st.st_mode & 07777, 8).toStdString();
}

QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

bool putBack(const QString& path, const QByteArray& bytes, uid_t owner, mode_t mode)
{
    QFile::remove(path);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return false;
    file.close();
    const QByteArray name = QFile::encodeName(path);
    return ::chown(name.constData(), owner, owner) == 0 && ::chmod(name.constData(), mode) == 0;
}

// Every entry below `folder` that belongs to the super-user.
QString entriesOfTheSuperUser(const QString& folder)
{
    QStringList found;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat st {};
        if (::lstat(QFile::encodeName(path).constData(), &st) == 0 && st.st_uid == 0)
            found << path;
    }
    return found.join(u'\n');
}

// The umask for a scope.
class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask) : m_old(::umask(mask)) {}
    ~ScopedUmask() { ::umask(m_old); }

private:
    mode_t m_old;
};

// A generated installation given to an ordinary user: the folders and most files are
// kAnotherUser's, the files each case changes kNobody's and 0640, so that a file that
// took its folder's owner instead of keeping its own shows.
class InstallationOwners : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "running as the super-user on another user's installation needs the super-user";
        ASSERT_TRUE(dir.isValid());
        GeneratorOptions options;
        options.outDir = dir.filePath(QStringLiteral("MSTS"));
        options.engines = 3;
        options.wagons = 3;
        options.consists = 2;
        options.routes = 0;
        options.nonUnicodeFiles = true;
        options.faultsPerKind = 1;
        generated = MstsGenerator().generate(options);
        ASSERT_TRUE(generated.ok) << generated.error.toStdString();
        ASSERT_TRUE(giveTree(generated.mstsPath, kAnotherUser));
        generated.addCataloguedUnits(state.engineTable, state.wagonTable);
        state.paths.consistsPath = generated.consistsPath;
        model = std::make_unique<ConsistModel>(state);
    }

    QTemporaryDir dir;
    GeneratorResult generated;
    AppState state;
    std::unique_ptr<ConsistModel> model;
    ScopedScriptedQuestions answers;
    ScopedUmask mask{022};
    // The scratch folders of killed runs, and the start-up's clean-up, in a place of the test's.
    QTemporaryDir scratch;
};

struct Writer {
    const char* what;
    QString file;                 // the file written
    bool existing;                // it is there first, the user's (kNobody, 0640)
    std::function<bool()> write;  // true when the writer says the file was written
    QString backup;               // a backup the writer makes beside it; empty: none
};

} // namespace

// Consist save over an existing file and as a new one, the parameter rewrite and
// Convert, each run by the super-user: the file keeps its owner and mode, a new file
// takes its folder's owner, a backup the owner and mode of the file it keeps; a
// failure after any file operation leaves the file as it was, its owner too; and a kill
// there leaves nothing of the super-user's in the installation.
TEST_F(InstallationOwners, EveryWriterLeavesTheUsersFilesTheirs)
{
    const GeneratedUnit* wagon = nullptr;
    const GeneratedUnit* eightBit = nullptr;
    // The pointers below must outlive the loop, so the joined list is kept.
    const QList<GeneratedUnit> units = generated.wagons + generated.engines;
    for (const GeneratedUnit& unit : units) {
        if (unit.hasFault(UnitFault::NonUnicode))
            eightBit = eightBit ? eightBit : &unit;
        else if (!unit.isEngine && unit.faults.isEmpty())
            wagon = wagon ? wagon : &unit;
    }
    ASSERT_TRUE(wagon && eightBit && !generated.consists.isEmpty());
    ASSERT_GE(state.engineTable.count(), 1);
    const QString existingConsist = generated.consists.first().filePath;
    const QString wagonFile = wagon->filePath;
    const QString eightBitFile = eightBit->filePath;
    const auto saveConsist = [this](const QString& name) {
        // A new editor each time: one whose save failed would ask to save at clearAll.
        model = std::make_unique<ConsistModel>(state);
        if (!model->addUnitFromList(true, 0))
            return false;
        model->setHeaderText(ConsistModel::FileNameBox, name);
        answers.script.queue(Answer::Yes); // overwrite
        return model->saveConsistFile();
    };
    const std::vector<Writer> writers = {
        {"consist saved over an existing one", existingConsist, true,
         [&] { return saveConsist(QFileInfo(existingConsist).completeBaseName()); }, {}},
        {"consist saved as a new file", generated.consistsPath + QStringLiteral("/Fresh.con"), false,
         [&] { return saveConsist(QStringLiteral("Fresh")); }, {}},
        {"parameter rewrite", wagonFile, true,
         [&] {
             UnitEdits edits;
             edits.name = QStringLiteral("Renamed wagon");
             edits.valueAsked = edits.frontAsked = edits.rearAsked = false;
             return writeToUnitFile(wagonFile, UnitKind::Wagon, edits).written;
         },
         {}},
        {"Convert", eightBitFile, true,
         [&] { return convertToUnicode(eightBitFile).outcome == UnicodeConversion::Outcome::Converted; },
         unicodeBackupPath(eightBitFile)},
    };
    const std::string users = std::to_string(kNobody) + ':' + std::to_string(kNobody) + " 640";
    const std::string folders = std::to_string(kAnotherUser) + ':' + std::to_string(kAnotherUser) + " 644";
    for (const Writer& w : writers) {
        SCOPED_TRACE(w.what);
        const QByteArray old = w.existing ? bytesOf(w.file) : QByteArray();
        const auto reset = [&] {
            if (w.existing) {
                ASSERT_TRUE(putBack(w.file, old, kNobody, 0640));
            } else {
                QFile::remove(w.file);
            }
            if (!w.backup.isEmpty())
                QFile::remove(w.backup);
            answers.script.asked.clear();
        };
        ASSERT_NO_FATAL_FAILURE(reset());
        int operations = 0;
        setFileOperationProbe([&operations](const char*) { return ++operations, 0; });
        const bool written = w.write();
        setFileOperationProbe({});
        ASSERT_TRUE(written) << (answers.script.asked.isEmpty() ? std::string()
                                                                : answers.script.asked.last().text.toStdString());
        const QByteArray after = bytesOf(w.file);
        ASSERT_NE(after, old);
        EXPECT_EQ(ownerOf(w.file), w.existing ? users : folders);
        if (!w.backup.isEmpty()) {
            EXPECT_EQ(ownerOf(w.backup), users);
            EXPECT_EQ(bytesOf(w.backup), old);
        }
        const QString folder = QFileInfo(w.file).absolutePath();
        EXPECT_TRUE(QDir(folder).entryList({"*.vtmp"}, QDir::Files | QDir::Hidden).isEmpty());

        for (int step = 1; step <= operations; ++step) {
            SCOPED_TRACE("the disk full after operation " + std::to_string(step));
            ASSERT_NO_FATAL_FAILURE(reset());
            int count = 0;
            setFileOperationProbe([&](const char*) { return ++count == step ? ENOSPC : 0; });
            w.write();
            setFileOperationProbe({});
            const QByteArray now = bytesOf(w.file);
            EXPECT_TRUE(now == after || now == (w.existing ? old : QByteArray("<missing>")));
            if (now == after || w.existing)
                EXPECT_EQ(ownerOf(w.file), w.existing ? users : folders);
            if (!w.backup.isEmpty() && QFileInfo::exists(w.backup)) {
                EXPECT_EQ(bytesOf(w.backup), old);
                EXPECT_EQ(ownerOf(w.backup), users);
            }
            EXPECT_TRUE(QDir(folder).entryList({"*.vtmp"}, QDir::Files | QDir::Hidden).isEmpty());
        }

        // Killed right after any file operation: nothing the run left is the
        // super-user's, the file and its backup are whole, and the next start-up
        // removes the temporaries the killed run left.
        for (int step = 1; step <= operations; ++step) {
            SCOPED_TRACE("killed after operation " + std::to_string(step));
            ASSERT_NO_FATAL_FAILURE(reset());
            const ScopedEnvironment place("VANTOREL_SCRATCH_BASE", scratch.path());
            fflush(nullptr);
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                int count = 0;
                setFileOperationProbe([&](const char*) {
                    if (++count == step)
                        ::_exit(0);
                    return 0;
                });
                w.write();
                ::_exit(1);
            }
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "not killed";
            EXPECT_EQ(entriesOfTheSuperUser(generated.mstsPath).toStdString(), "");
            const QByteArray now = bytesOf(w.file);
            EXPECT_TRUE(now == after || now == (w.existing ? old : QByteArray("<missing>")));
            if (now == after || w.existing) {
                EXPECT_EQ(ownerOf(w.file), w.existing ? users : folders);
            }
            if (!w.backup.isEmpty() && QFileInfo::exists(w.backup)) {
                EXPECT_EQ(bytesOf(w.backup), old);
                EXPECT_EQ(ownerOf(w.backup), users);
            }
            ScratchFolder::removeLeftovers({}, QDateTime::currentDateTimeUtc().addSecs(2));
            EXPECT_TRUE(QDir(folder).entryList({"*.vtmp"}, QDir::Files | QDir::Hidden).isEmpty())
                << QDir(folder).entryList({"*.vtmp"}, QDir::Files | QDir::Hidden).join(u' ').toStdString();
        }
    }
}
