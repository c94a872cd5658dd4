#include "common/AppState.h"
#include "common/Questions.h"
#include "common/SafeRewrite.h"
#include "consist/ConsistModel.h"
#include "tools/mstsgen/MstsGenerator.h"
#include "unitfiles/UnicodeFiles.h"
#include "unitfiles/UnitParameterRewrite.h"

#include "AsAnotherUser.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>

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
// takes its folder's owner, a backup the owner and mode of the file it keeps; and a
// failure after any file operation leaves the file as it was, its owner too.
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
    }
}
