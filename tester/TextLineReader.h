#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// Reads a unit, consist, cab-view, sound or shape-definition file line by line the way
// the tester expects: a line is the bytes up to the next CR, NUL bytes are dropped (so
// UTF-16LE text of plain ASCII reads as its characters), an LF that follows the CR
// with only NULs between is skipped, every other byte is one Windows-1252 character.
// An LF without a CR stays in the line.
class TextLineReader {
public:
    // Characters kept of one line; the rest of an overlong line is read and dropped,
    // so a huge file without line ends costs time but never unbounded memory.
    static constexpr qsizetype kMaxLineLength = 1 << 20;

    TextLineReader() = default;
    TextLineReader(const TextLineReader&) = delete;
    TextLineReader& operator=(const TextLineReader&) = delete;

    // Opens a regular file for reading; false when it is missing, a folder or unreadable.
    bool open(const QString& nativePath);
    bool isOpen() const { return m_file.isOpen(); }
    QString errorString() const { return m_file.errorString(); }
    bool atEnd();
    QString readLine();
    void close();

private:
    bool fill();
    int peekAt(qsizetype offset); // -1 past the end

    QFile m_file;
    QByteArray m_buffer;
    qsizetype m_pos = 0;
};
