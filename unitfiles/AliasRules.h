#pragma once

#include "common/UnitRecord.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

// The text rules of aliasing: how engine files are read and written back, which lines
// are rewritten and what the references into another engine's folder look like. No
// file is touched here.

// The first engineTable entry whose fileName equals listText regardless of case, or -1.
int findEngineEntry(const UnitTable& engines, const QString& listText);

// The comment rule. A line with "COMMENT" (any case) wholly inside its first 11
// characters stays as it is; one where the word starts later is cut so that the
// character in front of the word goes with the tail; other lines are all head.
struct CommentSplit {
    bool untouched = false; // the whole line is a comment line: no rule sees it
    QString head;           // what the line rules see
    QString tail;           // appended unchanged after the rewritten head
};
CommentSplit splitAtComment(const QString& line);

// The lines of an engine, cab-view or sound file. A file beginning with FF FE is
// decoded as UTF-16LE (every character kept); any other file is read byte by byte as
// 8-bit text with zero bytes dropped. Lines end at CR (an LF right after it is
// skipped); the byte-order mark never reaches a line.
QStringList readMstsLines(QByteArrayView bytes);
// The same, refusing (nullopt) a file with a line longer than the line reader keeps:
// such a line would be written back cut.
std::optional<QStringList> readWholeMstsLines(QByteArrayView bytes);

// MSTS Unicode text of lines: FF FE, then every line followed by CR LF.
QByteArray writeMstsLines(const QStringList& lines);

// True when the line's own keyword (its first word) is keyword, any case, followed by
// a blank or a tab. Text that merely mentions the word later on the line does not count.
bool hasOwnKeyword(const QString& line, QStringView keyword);
// The same, and the indentation in front of the keyword ends with a tab or four blanks.
bool hasIndentedKeyword(const QString& line, QStringView keyword);

// The reference written for a file picked below the TRAINSET folder: "..\\..\\" and
// the path below trainsetPath with every separator written as two backslashes.
// nullopt when the file does not lie below trainsetPath.
std::optional<QString> aliasReference(const QString& trainsetPath, const QString& pickedFile);

// "..\\..\\<folder below TRAINSET>\\<subFolder>\\" for an engine folder, the folder
// below TRAINSET written with single backslashes; nullopt when the folder does not lie
// below trainsetPath.
std::optional<QString> folderPrefix(const QString& trainsetPath, const QString& folderPath,
                                    const QString& subFolder);

// A .cvf line naming a texture (".ACE", any case): the prefix goes in front of the
// name after the first "(" (inside its double quotes when it has them). A name that
// would then hold a blank is put between double quotes. Other lines come back as
// they are.
QString repointCabLine(const QString& line, const QString& prefix);

// A .sms line: every double-quoted name holding ".WAV" (any case) gets the prefix in
// front of it. Other lines come back as they are.
QString repointSoundLine(const QString& line, const QString& prefix);

// Rewrites the lines of an engine: each line goes through the comment rule, then the
// head through rule (nullopt from the rule: a line lacks its delimiters, and the
// whole rewrite fails). The result is MSTS Unicode text.
using LineRule = std::function<std::optional<QString>(const QString& head)>;
std::optional<QByteArray> rewriteEngineLines(const QStringList& lines, const LineRule& rule);

// What an engine file offers as a source.
struct SourceReadResult {
    enum Status { Ok, BadLine /* a CabView or Sound line without its delimiters */ } status = Ok;
    QString cabViewName;      // cab source: the name on the CabView line
    QStringList soundNames;   // sound source: the first and second Sound names (0 to 2)
};
SourceReadResult readCabSource(const QStringList& lines);
SourceReadResult readSoundSource(const QStringList& lines);

// How the target names a file that its source, in another folder, names as name: a
// plain name stays (the file is copied beside the target), so does a reference that
// climbs up to TRAINSET first or an absolute one; any other reference is made to start
// in the source's folder by the prefix.
QString targetReference(const QString& name, const QString& prefix);

// A name read from a source engine that can be copied into the target's folder under
// the same name: a plain file name, no folder, no drive.
bool isPlainFileName(const QString& name);

// The target's lines for an alias from an engine: every own Sound line gets the first
// sound name, every later one the second (the first again when the source has only
// one); every own CabView line gets the cab-view name (between double quotes when it
// holds a blank). Empty names leave their half of the engine untouched.
LineRule engineAliasRule(const QString& cabViewName, const QStringList& soundNames);

// The folder operations' rules: the first indented CabView line gets the reference
// (and so does any later one); the first indented Sound line gets the engine-sound
// reference, every later one the cab-sound reference.
// matched, when given, counts the lines the rule rewrote.
LineRule cabFolderRule(const QString& reference, std::shared_ptr<int> matched = {});
LineRule soundFolderRule(const QString& engineSoundReference, const QString& cabSoundReference,
                         std::shared_ptr<int> matched = {});

// A reference as it stands on a CabView line: between double quotes when it holds a blank.
QString cabViewValue(const QString& name);
