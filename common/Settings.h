#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// The full edition's settings: one packed 1664-byte record, record 1 of settings.bin.
// The record is kept as its raw bytes so a file written by any earlier version reads
// and writes back byte for byte (reserved members included).
enum class Setting {
    viewerPath, consistsPath, editorPath, mstsPath, screenshotsPath, soundPath, trainsetPath,
    reserved1, descFormLeft, descFormTop, reserved2, lastConsist,
    looseFormLeft, looseFormTop, mainFormHeight, mainFormLeft, mainFormTop,
    previewFormLeft, previewFormTop, randomFormLeft, randomFormTop,
    showPicture, engineFilter, wagonFilter, aliasWarningOff,
    descPictureWidth, descPictureHeight, depFormHeight, depFormLeft, depFormTop, depFormWidth,
};

struct SettingInfo {
    Setting member;
    const char* name;
    int offset;
    int width;
    bool isText;
};

inline constexpr int kSettingsRecordSize = 1664;
inline constexpr int kSettingCount = 31;

// The layout, in record order.
const SettingInfo& settingInfo(Setting member);
const SettingInfo* settingsLayout(); // kSettingCount entries

class SettingsRecord {
public:
    SettingsRecord() : m_bytes(kSettingsRecordSize, '\0') {}

    // Full-width text as stored (padding and NULs kept).
    QString text(Setting member) const;
    // Stores the value padded with blanks or cut to the member's width.
    void setText(Setting member, const QString& value);

    qint16 integer(Setting member) const;
    // Rounds half-even; a value outside the 16-bit range is not stored (returns false,
    // the member keeps its value).
    bool setInteger(Setting member, double value);

    // Trimmed value, the form the path variables take.
    QString trimmed(Setting member) const;

    const QByteArray& bytes() const { return m_bytes; }
    static SettingsRecord fromBytes(QByteArrayView bytes); // short input: zero-filled

    bool operator==(const SettingsRecord&) const = default;

private:
    QByteArray m_bytes;
};

// Not set: empty after trimming blanks (U+0020) at both ends, or first character NUL.
bool isNotSet(const QString& value);

// programFolder()/settings.bin
QString settingsFilePath();

// Reads record 1 (creating an empty file when none exists). Bytes past the end of a
// short file read as zero. On failure `settings` is left unchanged and false returned.
bool readSettings(SettingsRecord& settings, const QString& path = settingsFilePath());
// Writes the 1664 bytes at offset 0, keeping any bytes after the record. Atomic.
bool writeSettings(const SettingsRecord& settings, const QString& path = settingsFilePath());

// The path variables the rest of the program uses instead of the record; native paths.
struct PathVariables {
    QString mstsPath;
    QString consistsPath;
    QString trainsetPath;
    QString soundPath;
    QString editorPath;
    QString viewerPath; // "NO": the user has no viewer
    QString screenshotsPath;
    QString engineFilter = QStringLiteral("All");
    QString wagonFilter = QStringLiteral("All");

    // Sets every variable from the member of the same name, blanks trimmed. A path
    // that is not set (isNotSet) becomes empty, and NULs after a set path are cut
    // off, so no path variable ever holds a NUL; a filter not set becomes "All".
    void takeFrom(const SettingsRecord& settings);
};
