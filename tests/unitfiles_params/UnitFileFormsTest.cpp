#include "unitfiles/UnitParameterRewrite.h"

#include "common/AnsiText.h"
#include "common/MstsText.h"
#include "tests/support/MstsTextFormNames.h"
#include "common/Questions.h"
#include "common/SafeRewrite.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const QString H = QString::fromLatin1(kMstsHeader);

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray utf16Be(const QString& text)
{
    QByteArray out("\xFE\xFF", 2);
    for (const QChar c : text) {
        out.append(char(c.unicode() >> 8));
        out.append(char(c.unicode() & 0xFF));
    }
    return out;
}

} // namespace

// Each form MSTS reads comes back as its characters, and writing them again in the
// same form gives every byte back.
TEST(MstsTextForms, EachFormReadsAsItsCharactersAndWritesBackItsBytes)
{
    const QString text = H + QStringLiteral("\r\n\tComment ( \"K\u00e4se \u2013 \u0141\u00f3d\u017a\" )\n");
    const QString latin = H + QStringLiteral("\r\n\tComment ( \"K\u00e4se \u20ac\" )\r\n");
    QByteArray everyByte;
    for (int b = 1; b < 256; ++b)
        everyByte.append(char(b));
    struct Case {
        const char* what;
        QByteArray bytes;
        MstsTextForm form;
        QString text;
    };
    const QList<Case> cases = {
        {"UTF-16LE after its mark", encodeMstsUnicode(text), MstsTextForm::Utf16Le, text},
        {"UTF-16BE after its mark", utf16Be(text), MstsTextForm::Utf16Be, text},
        {"UTF-8 after its mark", QByteArray("\xEF\xBB\xBF") + text.toUtf8(), MstsTextForm::Utf8Marked, text},
        {"UTF-8 without a mark", text.toUtf8(), MstsTextForm::Utf8, text},
        {"8-bit text that is no UTF-8", toAnsi(latin), MstsTextForm::Ansi, latin},
        {"plain ASCII", H.toLatin1() + "\r\n", MstsTextForm::Ansi, H + "\r\n"},
        {"every byte, as 8-bit text", everyByte, MstsTextForm::Ansi, fromAnsi(everyByte)},
        {"an empty file", QByteArray(), MstsTextForm::Ansi, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<MstsFormText> read = decodeMstsText(c.bytes);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->form, c.form) << mstsTextFormName(read->form);
        EXPECT_EQ(read->text, c.text);
        EXPECT_EQ(encodeMstsText(read->text, read->form), c.bytes);
    }

    // Bytes whose form cannot give them back are not read at all.
    for (const QByteArray& broken : {encodeMstsUnicode(text) + 'x', utf16Be(text) + 'x',
                                     QByteArray("\xEF\xBB\xBFK\xE4se\r\n"), QByteArray("S\0I\0M\0", 6)}) {
        SCOPED_TRACE(broken.toHex().left(16).toStdString());
        EXPECT_FALSE(decodeMstsText(broken));
    }
    // 8-bit text holds only Windows-1252.
    EXPECT_FALSE(encodeMstsText(QStringLiteral("\u0141\u00f3d\u017a"), MstsTextForm::Ansi));
}

// The catalogue reads a big-endian unit file as the same text as its little-endian twin.
TEST(MstsTextForms, TheCatalogueReadsBigEndianUnitFiles)
{
    const QString text = H + QStringLiteral("\r\nWagon ( x\r\n\tName ( \"K\u00e4se\" )\r\n)\r\n");
    EXPECT_EQ(unitTextFromBytes(utf16Be(text)), unitTextFromBytes(encodeMstsUnicode(text)));
}

namespace {

// A unit file in every form and with every kind of line end: the edit writes its
// statements and every other character comes back as the same bytes.
class UnitFileFormsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    static QString engine(const QString& end, const QString& name, const QString& power, const QString& coupler)
    {
        const QStringList lines = {
            H,
            "",
            "Wagon ( x",
            "\tComment ( \"K\u00e4se: 12\\\" gauge ( narrow )\" )",
            "\tCoupling (",
            "\t\tType ( " + coupler + " )",
            "\t)",
            ")",
            "Engine ( x",
            "\tMaxPower ( " + power + " )\t# peak",
            "\tName ( \"" + name + "\" )\tComment ( \"keep\" )",
            ")",
        };
        return lines.join(end) + end;
    }

    QTemporaryDir dir;
    ScopedScriptedQuestions questions;
};

} // namespace

TEST_F(UnitFileFormsTest, AnEditKeepsEveryOtherByteInEveryFormAndLineEnd)
{
    const UnitEdits edits{QStringLiteral("K\u00e4se 2"), QStringLiteral("1500"), QStringLiteral("kW"),
                          QStringLiteral("Automatic"), QStringLiteral("Chain")};
    const QString path = dir.filePath(QStringLiteral("a.eng"));
    for (const MstsTextForm form : {MstsTextForm::Utf16Le, MstsTextForm::Utf16Be, MstsTextForm::Utf8,
                                    MstsTextForm::Utf8Marked, MstsTextForm::Ansi}) {
        for (const QString end : {"\r\n", "\n", "\r"}) {
            SCOPED_TRACE(std::string(mstsTextFormName(form)) + " " + QString(end).toUtf8().toHex().toStdString());
            const QByteArray before =
                encodeMstsText(engine(end, QStringLiteral("Old"), QStringLiteral("1491kW"), QStringLiteral("Automatic")), form)
                    .value();
            ASSERT_TRUE(writeFile(path, before));
            const UnitFileRewrite result = writeToUnitFile(path, UnitKind::Engine, edits);
            EXPECT_TRUE(result.written) << result.error.toStdString();
            EXPECT_TRUE(questions.script.asked.isEmpty());
            EXPECT_EQ(bytesOf(path),
                      encodeMstsText(engine(end, edits.name, QStringLiteral("1500kW"), QStringLiteral("Chain")), form));
            EXPECT_EQ(result.pass.made, (QList<ChangePoint>{ChangePoint::FirstCoupling, ChangePoint::Value, ChangePoint::Name}));
        }
    }

    // 8-bit text cannot hold a typed name: the file becomes MSTS's own UTF-16LE, its
    // characters and line ends intact.
    const QString end = QStringLiteral("\n");
    ASSERT_TRUE(writeFile(path, toAnsi(engine(end, "Old", "1491kW", "Automatic"))));
    UnitEdits polish = edits;
    polish.name = QStringLiteral("\u0141\u00f3d\u017a");
    EXPECT_TRUE(writeToUnitFile(path, UnitKind::Engine, polish).written);
    EXPECT_EQ(bytesOf(path), encodeMstsUnicode(engine(end, polish.name, "1500kW", "Chain")));
}

// Files whose bytes cannot be kept are left byte for byte, and the user is told why.
TEST_F(UnitFileFormsTest, AFileWhoseFormCannotBeKeptStaysAsItWas)
{
    const QString path = dir.filePath(QStringLiteral("b.eng"));
    const QByteArray odd = encodeMstsUnicode(engine("\r\n", "Old", "1491kW", "Automatic")) + 'x';
    ASSERT_TRUE(writeFile(path, odd));
    const UnitFileRewrite result = writeToUnitFile(path, UnitKind::Engine,
                                                   {"New", "1500", "kW", "Automatic", "Automatic"});
    EXPECT_FALSE(result.written);
    EXPECT_EQ(bytesOf(path), odd);
    ASSERT_EQ(questions.script.asked.size(), 1);
    EXPECT_EQ(questions.script.asked[0].text,
              unitFileNotWrittenText(QDir::toNativeSeparators(path), unreadableFormText()));
}

// A failure or a kill after any file operation of the rewrite of a UTF-8 file with LF
// line ends: a failure leaves the file byte for byte and says so; a kill leaves it
// whole, old or new, and the next run writes the edit.
TEST_F(UnitFileFormsTest, AFailureOrAKillAfterAnyFileOperationLeavesTheFileWhole)
{
    const QString path = dir.filePath(QStringLiteral("c.eng"));
    const QByteArray old = encodeMstsText(engine("\n", "Old", "1491kW", "Automatic"), MstsTextForm::Utf8).value();
    const UnitEdits edits{QStringLiteral("K\u00e4se"), "1500", "kW", "Automatic", "Chain"};
    const QByteArray changed =
        encodeMstsText(engine("\n", edits.name, "1500kW", "Chain"), MstsTextForm::Utf8).value();

    int operations = 0;
    ASSERT_TRUE(writeFile(path, old));
    setFileOperationProbe([&operations](const char*) { return ++operations, 0; });
    EXPECT_TRUE(rewriteUnitFile(path, UnitKind::Engine, edits).written);
    setFileOperationProbe({});
    ASSERT_EQ(bytesOf(path), changed);
    ASSERT_GT(operations, 3);

    for (int step = 1; step <= operations; ++step) {
        SCOPED_TRACE("after operation " + std::to_string(step));
        ASSERT_TRUE(writeFile(path, old));
        questions.script.asked.clear();
        int count = 0;
        setFileOperationProbe([&](const char*) { return ++count == step ? ENOSPC : 0; });
        const UnitFileRewrite failed = writeToUnitFile(path, UnitKind::Engine, edits);
        setFileOperationProbe({});
        if (failed.written) {
            // The last operations follow the rename: the file holds the edit already.
            EXPECT_EQ(bytesOf(path), changed);
        } else {
            EXPECT_EQ(bytesOf(path), old);
            EXPECT_EQ(questions.script.asked.size(), 1);
        }

        ASSERT_TRUE(writeFile(path, old));
        fflush(nullptr);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            int killedAt = 0;
            setFileOperationProbe([&](const char*) {
                if (++killedAt == step)
                    ::_exit(0);
                return 0;
            });
            rewriteUnitFile(path, UnitKind::Engine, edits);
            ::_exit(0);
        }
        ASSERT_EQ(::waitpid(child, nullptr, 0), child);
        const QByteArray left = bytesOf(path);
        EXPECT_TRUE(left == old || left == changed);
        EXPECT_TRUE(rewriteUnitFile(path, UnitKind::Engine, edits).written);
        EXPECT_EQ(bytesOf(path), changed);
    }
}
