#pragma once

#include "common/MstsText.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QVector>

#include <functional>

class QIODevice;

// Reads an MSTS text file line by line, holding at most one line and one chunk of the
// file. The common rule: a line is what comes before the next CR, NUL bytes are
// dropped (so UTF-16LE text of plain characters reads as those characters), an LF
// after the CR, NULs between allowed, belongs to the line end, an LF alone stays in
// the line, and every other byte is one Windows-1252 character. The readers of this
// program differ in a few named points, set through Options.
class MstsLineReader {
public:
    // Characters kept of one line.
    static constexpr qsizetype kMaxLineLength = 1 << 20;

    enum class Characters {
        Ansi,            // every byte one Windows-1252 character
        Utf16WhenMarked, // a file starting FF FE is read in UTF-16LE units (an odd last byte dropped)
    };
    enum class Overlong {
        Cut,    // the first kMaxLineLength characters are kept, the rest of the line is read and dropped
        Refuse, // next() answers TooLong and reading stops
    };
    enum class LastLine {
        AnyBytes,        // anything after the last line end, even only NULs, is one more line
        NeedsCharacters, // NULs alone after the last line end give no further line
    };
    struct Options {
        Characters characters = Characters::Ansi;
        Overlong overlong = Overlong::Cut;
        LastLine lastLine = LastLine::AnyBytes;
        // Bytes read at most: what lies beyond is never read, so a huge or endless file
        // costs no more than this.
        qint64 maxBytes = kMstsFileCap;
        // An LF without a CR before it ends a line too (files whose CRs were lost on the
        // way); the line cap then applies to each such line.
        bool lineFeedEndsLine = false;
    };

    // The file tester's rule: lines cut at the cap, any bytes make a last line.
    static Options testerRule() { return {}; }
    // The consist editor's load: UTF-16LE when marked, an overlong line is refused.
    static Options consistRule() { return {Characters::Utf16WhenMarked, Overlong::Refuse, LastLine::AnyBytes}; }
    // The plain split of a file's bytes (chooser, previews): NULs alone make no last line.
    static Options splitRule() { return {Characters::Ansi, Overlong::Cut, LastLine::NeedsCharacters}; }

    MstsLineReader() = default;
    explicit MstsLineReader(Options options) : m_options(options) {}
    // Whatever the reader opened is closed with it: a reader left without close() must
    // not keep a descriptor, or a long walk over files runs out of them.
    ~MstsLineReader() { close(); }
    MstsLineReader(const MstsLineReader&) = delete;
    MstsLineReader& operator=(const MstsLineReader&) = delete;

    // Opens a regular file (openUserFile); false for anything else.
    bool open(const QString& path);
    // Reads from an open device that the caller keeps.
    void attach(QIODevice& device);
    // Reads from bytes the caller keeps alive while reading.
    void attachBytes(QByteArrayView bytes);
    bool isOpen() const { return m_device != nullptr || m_memory || m_fd >= 0; }
    // The size of the file open() opened, as it was at the open; 0 otherwise.
    qint64 openedSize() const { return m_fileSize; }
    QString errorString() const;
    void close();

    // Called each time a further chunk of the file has been read, so a long line or
    // file can let the event loop run.
    void setPause(std::function<void()> pause) { m_pause = std::move(pause); }

    enum class Next { Line, End, TooLong };
    Next next(QString& line);
    bool atEnd();
    // next() for callers that take a cut line as it is; an empty text at the end.
    QString readLine();

    // Reads the first line and tests it as the first-line test does: exactly 32 bytes
    // other than NUL before the first CR. With Utf16WhenMarked it also settles the
    // reading mode. Stops early on a line that cannot pass.
    bool firstLinePasses();

private:
    bool fill();     // more input after m_pos; false at the end
    qint64 readFd(char* into, qint64 want);
    bool haveUnit(); // a whole character unit at m_pos
    int peekUnit() const;
    void settleMode();
    void skipLineFeed();
    qsizetype lineEnd(qsizetype end) const; // the first line-ending unit in m_pos..end, or end
    void reset();
    qsizetype unitBytes() const { return m_utf16 ? 2 : 1; }

    Options m_options;
    QFile m_file;
    QIODevice* m_device = nullptr;
    // A file opened by open() is read straight from its descriptor: a test run opens
    // tens of thousands of files, and the file object's own looks at each cost time.
    int m_fd = -1;
    qint64 m_fileSize = 0; // at the open; sizes the first read
    bool m_fdAtEnd = false;
    bool m_memory = false;
    std::function<void()> m_pause;

    QByteArray m_buffer;
    const char* m_data = nullptr;
    qsizetype m_size = 0;
    qsizetype m_pos = 0;
    qint64 m_readTotal = 0;
    bool m_modeSettled = false;
    bool m_utf16 = false;
    bool m_pendingEmpty = false;
    bool m_refused = false;
};

// All lines of bytes read by the given rule.
QStringList splitLines(QByteArrayView bytes, MstsLineReader::Options options);

// The lines of a text already read into its characters (a consist's statement text),
// parted as the reader parts a file with lineFeedEndsLine: each ends at a CR, at an LF,
// or at a CR LF taken as one. Each line's begin and end in the text, its line end left
// out; a text ending in a line end gives one more, empty line.
struct TextLine {
    qsizetype begin = 0;
    qsizetype end = 0;
};
QVector<TextLine> textLines(QStringView text);
