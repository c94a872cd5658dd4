/*
 * Maps each named member of a fixed 1664-byte settings record to a byte range, and reads and
 * writes members over the raw bytes as blank-padded ANSI text or as little-endian 16-bit integers.
 * readSettings loads the start of the settings file into a SettingsRecord, first trying to create
 * the file when it is missing. writeSettings lays the record over the start of the file's current
 * contents and replaces the file atomically, so bytes after the record survive.
 * PathVariables::takeFrom turns the record's path and filter members into the cleaned strings the
 * rest of the program reads.
 */
#include "common/Settings.h"

#include "common/AnsiText.h"
#include "common/AtomicFile.h"
#include "common/MstsText.h"
#include "common/Numbers.h"
#include "common/ProgramFolder.h"

#include <QFile>
#include <QFileInfo>

namespace {
// Indexed by the Setting value, so entries must stay in enum order. Each offset is the previous
// offset plus its width: reserved1 at 1400 with width 3 ends at 1403, where descFormLeft begins.
constexpr SettingInfo kLayout[kSettingCount] = {
    {Setting::viewerPath, "viewerPath", 0, 200, true},
    {Setting::consistsPath, "consistsPath", 200, 200, true},
    {Setting::editorPath, "editorPath", 400, 200, true},
    {Setting::mstsPath, "mstsPath", 600, 200, true},
    {Setting::screenshotsPath, "screenshotsPath", 800, 200, true},
    {Setting::soundPath, "soundPath", 1000, 200, true},
    {Setting::trainsetPath, "trainsetPath", 1200, 200, true},
    {Setting::reserved1, "reserved1", 1400, 3, true},
    {Setting::descFormLeft, "descFormLeft", 1403, 2, false},
    {Setting::descFormTop, "descFormTop", 1405, 2, false},
    {Setting::reserved2, "reserved2", 1407, 2, false},
    {Setting::lastConsist, "lastConsist", 1409, 200, true},
    {Setting::looseFormLeft, "looseFormLeft", 1609, 2, false},
    {Setting::looseFormTop, "looseFormTop", 1611, 2, false},
    {Setting::mainFormHeight, "mainFormHeight", 1613, 2, false},
    {Setting::mainFormLeft, "mainFormLeft", 1615, 2, false},
    {Setting::mainFormTop, "mainFormTop", 1617, 2, false},
    {Setting::previewFormLeft, "previewFormLeft", 1619, 2, false},
    {Setting::previewFormTop, "previewFormTop", 1621, 2, false},
    {Setting::randomFormLeft, "randomFormLeft", 1623, 2, false},
    {Setting::randomFormTop, "randomFormTop", 1625, 2, false},
    {Setting::showPicture, "showPicture", 1627, 3, true},
    {Setting::engineFilter, "engineFilter", 1630, 10, true},
    {Setting::wagonFilter, "wagonFilter", 1640, 10, true},
    {Setting::aliasWarningOff, "aliasWarningOff", 1650, 2, false},
    {Setting::descPictureWidth, "descPictureWidth", 1652, 2, false},
    {Setting::descPictureHeight, "descPictureHeight", 1654, 2, false},
    {Setting::depFormHeight, "depFormHeight", 1656, 2, false},
    {Setting::depFormLeft, "depFormLeft", 1658, 2, false},
    {Setting::depFormTop, "depFormTop", 1660, 2, false},
    {Setting::depFormWidth, "depFormWidth", 1662, 2, false},
};
// Only the last entry is checked here: depFormWidth at 1662 plus width 2 gives 1664.
static_assert(kLayout[kSettingCount - 1].offset + kLayout[kSettingCount - 1].width == kSettingsRecordSize);
} // namespace

const SettingInfo& settingInfo(Setting member)
{
    // The enum value is the index, since Setting lists its 31 members in the table's order.
    return kLayout[static_cast<int>(member)];
}

const SettingInfo* settingsLayout()
{
    return kLayout;
}

QString SettingsRecord::text(Setting member) const
{
    const SettingInfo& info = settingInfo(member);
    // Decodes exactly width bytes, so padding blanks and any NULs come back in the string.
    return fromAnsi(QByteArrayView(m_bytes.constData() + info.offset, info.width));
}

void SettingsRecord::setText(Setting member, const QString& value)
{
    const SettingInfo& info = settingInfo(member);
    // Cuts the encoded bytes, not the characters, then pads with blanks. For example, a 9-byte
    // value in a 200-byte member gets 191 blanks. The replacement is always width bytes long, so
    // m_bytes stays 1664 bytes.
    QByteArray encoded = toAnsi(value).left(info.width);
    encoded.append(QByteArray(info.width - encoded.size(), ' '));
    m_bytes.replace(info.offset, info.width, encoded);
}

qint16 SettingsRecord::integer(Setting member) const
{
    const SettingInfo& info = settingInfo(member);
    // Low byte first: bytes 0x2C 0x01 read as 300, and 0xFF 0xFF reads as -1 once the unsigned
    // value is taken as signed.
    const auto lo = static_cast<unsigned char>(m_bytes[info.offset]);
    const auto hi = static_cast<unsigned char>(m_bytes[info.offset + 1]);
    return static_cast<qint16>(static_cast<quint16>(lo | (hi << 8)));
}

bool SettingsRecord::setInteger(Setting member, double value)
{
    // On nullopt the member's bytes are left untouched.
    const std::optional<qint16> fitted = toInt16(value);
    if (!fitted)
        return false;
    const SettingInfo& info = settingInfo(member);
    // Stores the two's-complement pattern low byte first, the inverse of integer(); -1 becomes
    // 0xFF 0xFF.
    const auto u = static_cast<quint16>(*fitted);
    m_bytes[info.offset] = char(u & 0xFF);
    m_bytes[info.offset + 1] = char(u >> 8);
    return true;
}

QString SettingsRecord::trimmed(Setting member) const
{
    QString t = text(member);
    qsizetype start = 0;
    qsizetype end = t.size();
    // Only U+0020 is stripped, unlike QString::trimmed, so tabs and NULs at the ends stay.
    while (start < end && t[start] == u' ')
        ++start;
    while (end > start && t[end - 1] == u' ')
        --end;
    return t.mid(start, end - start);
}

SettingsRecord SettingsRecord::fromBytes(QByteArrayView bytes)
{
    SettingsRecord record;
    // Bytes past 1664 are ignored, and shorter input overwrites only its own length. 1000 bytes
    // leave offsets 1000 to 1663 at zero.
    const qsizetype n = std::min<qsizetype>(bytes.size(), kSettingsRecordSize);
    record.m_bytes.replace(0, n, QByteArray(bytes.data(), n));
    return record;
}

bool isNotSet(const QString& value)
{
    qsizetype start = 0;
    qsizetype end = value.size();
    while (start < end && value[start] == u' ')
        ++start;
    while (end > start && value[end - 1] == u' ')
        --end;
    // "   " and "\0abc" are not set, while "  x\0" is set.
    return start == end || value[start] == QChar(0);
}

QString settingsFilePath()
{
    return programFolder() + QStringLiteral("/settings.bin");
}

namespace {
// A settings file is one record; what lies after it is kept but never grows large.
constexpr qint64 kSettingsFileCap = 1024 * 1024;
} // namespace

bool readSettings(SettingsRecord& settings, const QString& path)
{
    QFile file(path);
    // A failed create still continues when the file exists by then; false comes only when there is
    // still no file.
    if (!file.exists()) {
        // NewOnly: a copy of the program that created the file a moment ago keeps it.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) && !file.exists())
            return false;
        // A freshly created file is empty, so the read below yields the all-zero default record.
        file.close();
    }
    // Only a regular file is opened, without blocking: a FIFO in its place would
    // otherwise stop the program at its start for good.
    if (!openUserFile(file, path))
        return false;
    QByteArray bytes;
    // read may return fewer bytes than asked, so this loops until 1664 bytes or an empty chunk
    // (end of file or error).
    while (bytes.size() < kSettingsRecordSize) {
        const QByteArray chunk = file.read(kSettingsRecordSize - bytes.size());
        if (chunk.isEmpty())
            break;
        bytes += chunk;
    }
    // A read error leaves settings unchanged; a short file is no error and is zero-filled by
    // fromBytes.
    if (file.error() != QFileDevice::NoError)
        return false;
    settings = SettingsRecord::fromBytes(bytes);
    return true;
}

bool writeSettings(const SettingsRecord& settings, const QString& path)
{
    QByteArray content;
    // QFileInfo::exists is false for a dangling link, so isSymLink sends such a path through
    // readUserFile too instead of treating it as absent.
    if (QFileInfo(path).exists() || QFileInfo(path).isSymLink()) {
        // The bytes after the record are kept, so the whole file is read: a regular file
        // of a sensible size only.
        const UserFileRead old = readUserFile(path, kSettingsFileCap);
        if (!old.ok())
            return false;
        content = old.bytes;
    }
    // Zero-pads a short or new file to the record size, so the replace covers exactly offsets 0 to
    // 1663 and the bytes after them stay as read.
    if (content.size() < kSettingsRecordSize)
        content.append(QByteArray(kSettingsRecordSize - content.size(), '\0'));
    content.replace(0, kSettingsRecordSize, settings.bytes());
    return writeFileAtomically(path, content).ok;
}

namespace {
// A path taken from the record: trimmed; a value that is not set becomes empty, and
// NUL characters after a set value (never valid in a path) are cut off.
QString pathValue(const SettingsRecord& s, Setting member)
{
    const QString value = s.trimmed(member);
    if (isNotSet(value))
        return {};
    // Example: a trimmed value of "C:\MSTS  \0\0" has its first NUL at 9; left(9) gives "C:\MSTS
    // ", and chopping the blanks gives "C:\MSTS".
    const qsizetype nul = value.indexOf(QChar(0));
    if (nul < 0)
        return value;
    QString kept = value.left(nul);
    while (kept.endsWith(u' '))
        kept.chop(1);
    return kept;
}
} // namespace

void PathVariables::takeFrom(const SettingsRecord& s)
{
    mstsPath = pathValue(s, Setting::mstsPath);
    consistsPath = pathValue(s, Setting::consistsPath);
    trainsetPath = pathValue(s, Setting::trainsetPath);
    soundPath = pathValue(s, Setting::soundPath);
    editorPath = pathValue(s, Setting::editorPath);
    viewerPath = pathValue(s, Setting::viewerPath);
    screenshotsPath = pathValue(s, Setting::screenshotsPath);
    // Filters are only trimmed, with no NUL cut as the paths get, before the "All" default
    // applies.
    const QString e = s.trimmed(Setting::engineFilter);
    const QString w = s.trimmed(Setting::wagonFilter);
    engineFilter = isNotSet(e) ? QStringLiteral("All") : e;
    wagonFilter = isNotSet(w) ? QStringLiteral("All") : w;
}
