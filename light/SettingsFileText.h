#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

// The text of the light edition's settings file, read and changed in memory. The file
// has the INI form Qt's settings classes write ("[Paths]", "Program%20Path=/games/msts"),
// and earlier versions wrote it through them, so every value reads as they read it.
// People also edit the file by hand, so reading is lenient where Qt's is strict: a
// byte-order mark, "#" comments, a line that holds no key and a section whose "]" is
// missing do not stop a value from being read or written. A change rewrites only the
// value it changes (or adds one line): every other byte of the file stays as it was.
class SettingsFileText {
public:
    explicit SettingsFileText(QByteArray bytes);

    // Every value by "Section/Name"; of a name given twice the later one counts.
    const QHash<QString, QString>& values() const { return m_values; }
    // A line that holds neither a key, a section, a comment nor nothing: a note a person
    // wrote, or a value typed without its "=". Nothing is read from it, and it is left
    // in the file as it is.
    struct LineWithoutKey {
        int number;      // counted from 1
        QByteArray text; // without the blanks around it
    };
    const QList<LineWithoutKey>& linesWithoutKey() const { return m_linesWithoutKey; }

    // The file's bytes with the value set to `text`; the same bytes when it already
    // holds exactly that. Every other value reads as before from them: nothing added
    // ever joins a line that is there (a line ending in "\" goes on in the next one).
    // nullopt in the unlikely case that no way of adding it keeps that promise.
    std::optional<QByteArray> withValue(const QString& section, const QString& name, const QString& text) const;

    // The forms Qt's settings classes give a name and a text value in the file.
    static QByteArray escapedName(const QString& name);
    static QByteArray escapedValue(const QString& text);

private:
    struct KeyLine {
        QString section;
        QString key;             // "Section/Name"
        qsizetype valueStart;    // the value's bytes without the blanks around it
        qsizetype valueEnd;
        qsizetype lineEnd;       // where the line ends (before a comment that follows it)
    };
    struct SectionStart {
        QString section;
        qsizetype lineEnd;
    };
    void parse();
    qsizetype endOfPhysicalLine(qsizetype from) const;
    QByteArray lineEnding() const;
    QByteArray withNewLine(const QString& section, const QByteArray& separator, const QByteArray& newLine,
                           const QByteArray& eol) const;
    bool readsAsWith(const QByteArray& changed, const QString& key, const QString& text) const;

    QByteArray m_bytes;
    QHash<QString, QString> m_values;
    QList<KeyLine> m_keyLines;
    QList<SectionStart> m_sections;
    QList<LineWithoutKey> m_linesWithoutKey;
};
