/*
 * Tests SettingsStore, a key-to-text view of the settings, against the binary settings record that
 * readSettings and writeSettings handle. The StoreOnSettingsFile fixture gives each test a fresh
 * temporary folder and a settings.bin path inside it for SettingsFileStore to read and write. The
 * tests check that keys map onto record members, that unset values follow isNotSet, and that a
 * write changes only the member's own bytes. MemoryStore replaces the file store through
 * setSettingsStore, to show that an installed store takes every call until it is removed. After
 * removal, settingsStore() writes settings.bin in the folder named by VANTOREL_HOME.
 */
#include "common/Settings.h"
#include "common/SettingsStore.h"

#include "TestFiles.h"

#include <QHash>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class StoreOnSettingsFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // QTemporaryDir can fail to create its folder. Stopping here keeps the tests from using a
        // path inside a folder that does not exist.
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("settings.bin"));
    }
    QTemporaryDir dir;
    QString path;
};

TEST_F(StoreOnSettingsFile, KeysAreTheRecordsMembers)
{
    // Key i must reach layout entry i. Both kinds of member accept "7": a text member stores the
    // characters, an integer member stores the number, and store.integer reads 7 back from either.
    const SettingInfo* layout = settingsLayout();
    for (int i = 0; i < kSettingCount; ++i) {
        // A value written through the store lands in the member of the same name.
        SettingsFileStore store(path);
        SettingsRecord record;
        // The file is reset to a default record in each pass, so the 7s written for earlier keys
        // cannot make a later check pass.
        ASSERT_TRUE(writeSettings(SettingsRecord(), path));
        const auto key = static_cast<SettingKey>(i);
        ASSERT_TRUE(store.setValue(key, QStringLiteral("7")));
        ASSERT_TRUE(readSettings(record, path));
        if (layout[i].isText) {
            EXPECT_EQ(record.trimmed(layout[i].member), QStringLiteral("7")) << layout[i].name;
        } else {
            EXPECT_EQ(record.integer(layout[i].member), 7) << layout[i].name;
        }
        EXPECT_EQ(store.integer(key), 7) << layout[i].name;
    }
}

TEST_F(StoreOnSettingsFile, NotSetByTheRecordsRule)
{
    struct Case {
        QByteArray stored; // the 200 bytes of mstsPath, padded with blanks
        std::optional<QString> read;
    };
    // Empty, all-blank and all-NUL contents read as nullopt. Surrounding blanks are trimmed, and
    // everything from the first NUL on is dropped, so "/msts" followed by NULs and "junk" reads as
    // "/msts".
    const Case cases[] = {
        {"", std::nullopt},
        {"    ", std::nullopt},
        {QByteArray(200, '\0'), std::nullopt},
        {"  C:\\MSTS  ", QStringLiteral("C:\\MSTS")},
        {QByteArray("/msts") + QByteArray(3, '\0') + "junk", QStringLiteral("/msts")},
    };
    for (const Case& c : cases) {
        QByteArray bytes(kSettingsRecordSize, '\0');
        const SettingInfo& info = settingInfo(Setting::mstsPath);
        // Each stored value is cut to the member width and padded with blanks. It is then placed
        // at the member's offset in an otherwise zero record; 200 NULs already fill the width and
        // get no padding.
        QByteArray member = c.stored.left(info.width);
        member.append(QByteArray(info.width - member.size(), ' '));
        bytes.replace(info.offset, info.width, member);
        ASSERT_TRUE(writeBytes(path, bytes));
        EXPECT_EQ(SettingsFileStore(path).value(SettingKey::mstsPath), c.read) << c.stored.toStdString();
    }
}

TEST_F(StoreOnSettingsFile, WritingOneValueKeepsEveryOtherByte)
{
    // The file is 37 bytes longer than the record and filled with a running pattern, so any byte
    // that changes, inside or past the record, shows up.
    QByteArray bytes(kSettingsRecordSize + 37, '\0');
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7 + 3);
    ASSERT_TRUE(writeBytes(path, bytes));
    SettingsFileStore store(path);
    // Only the two bytes of previewFormTop may change. Every other byte, including the 37 past the
    // record, must match the pattern.
    ASSERT_TRUE(store.setInteger(SettingKey::previewFormTop, -300));
    const QByteArray after = readBytes(path);
    ASSERT_EQ(after.size(), bytes.size());
    const SettingInfo& info = settingInfo(Setting::previewFormTop);
    for (int i = 0; i < bytes.size(); ++i) {
        if (i < info.offset || i >= info.offset + info.width) {
            ASSERT_EQ(after[i], bytes[i]) << "byte " << i;
        }
    }
    EXPECT_EQ(store.integer(SettingKey::previewFormTop), -300);
    // 40000 does not fit a signed 16-bit member, and "left" is not a number. Both writes are
    // refused and -300 stays.
    EXPECT_FALSE(store.setInteger(SettingKey::previewFormTop, 40000)) << "beyond 16 bits";
    EXPECT_FALSE(store.setValue(SettingKey::previewFormTop, QStringLiteral("left")));
    EXPECT_EQ(store.integer(SettingKey::previewFormTop), -300);
    // Text members give nullopt from integer, whether they hold pattern bytes or a path. value
    // still returns the text.
    EXPECT_EQ(store.integer(SettingKey::lastConsist), std::nullopt);
    ASSERT_TRUE(store.setValue(SettingKey::lastConsist, QStringLiteral("/msts/TRAINS/CONSISTS/x.con")));
    EXPECT_EQ(store.integer(SettingKey::lastConsist), std::nullopt) << "not a number";
    EXPECT_EQ(store.value(SettingKey::lastConsist), QStringLiteral("/msts/TRAINS/CONSISTS/x.con"));
}

TEST_F(StoreOnSettingsFile, UnreadableFileGivesNothingAndStoresNothing)
{
    // The parent folder "missing" does not exist, so nothing can be read and the write is refused.
    SettingsFileStore store(dir.filePath(QStringLiteral("missing/settings.bin")));
    EXPECT_EQ(store.value(SettingKey::mainFormLeft), std::nullopt);
    EXPECT_FALSE(store.setInteger(SettingKey::mainFormLeft, 5));
}

// MemoryStore keeps its values in a hash; value gives nullopt for a key never set, and setValue
// always succeeds. The inherited setInteger reaches setValue with the number as text, as the
// "1440" check shows.
class MemoryStore : public SettingsStore {
public:
    std::optional<QString> value(SettingKey key) const override
    {
        return values.contains(key) ? std::optional<QString>(values.value(key)) : std::nullopt;
    }
    bool setValue(SettingKey key, const QString& value) override
    {
        values.insert(key, value);
        return true;
    }
    QHash<SettingKey, QString> values;
};

TEST(SettingsStoreInstance, InstalledStoreServesUntilRemoved)
{
    QTemporaryDir dir;
    // VANTOREL_HOME points the default store at the temporary folder, and it is unset at the end
    // so later tests do not see it.
    qputenv("VANTOREL_HOME", dir.path().toLocal8Bit());
    MemoryStore memory;
    setSettingsStore(&memory);
    EXPECT_TRUE(settingsStore().setInteger(SettingKey::randomFormLeft, 1440));
    EXPECT_EQ(memory.values.value(SettingKey::randomFormLeft), QStringLiteral("1440"));
    // No settings.bin is created while the memory store is installed.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("settings.bin"))));
    setSettingsStore(nullptr);
    EXPECT_TRUE(settingsStore().setInteger(SettingKey::randomFormLeft, 720));
    SettingsRecord record;
    ASSERT_TRUE(readSettings(record, dir.filePath(QStringLiteral("settings.bin"))));
    EXPECT_EQ(record.integer(Setting::randomFormLeft), 720);
    qunsetenv("VANTOREL_HOME");
}

} // namespace
