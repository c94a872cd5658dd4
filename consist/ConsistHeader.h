#pragma once

#include "common/MstsText.h"
#include "consist/ConsistEditorOptions.h"
#include "consist/ConsistFile.h"

#include <QList>
#include <QString>
#include <array>
#include <optional>

// The consist's header: the five header boxes Text2(0..4), and what the writer may
// take in place of two of them — the calculator's MaxVelocity and the TrainCfg name
// read by the last load. Both of those belong to the consist they came with.
class ConsistHeader {
public:
    enum Box { FileNameBox = 0, DescriptionBox = 1, MaxVelocityBox = 2, DurabilityBox = 3, SerialBox = 4 };
    static constexpr int kBoxes = 5;

    // Most characters a user may type into a box.
    static constexpr int kTypingLimit = 40;

    QString text(int box) const;
    // A text the program puts in (a loaded consist's): kept whole, however long.
    void setText(int box, const QString& text); // out-of-range boxes are ignored
    // The user's edit of a box.
    void edit(int box, const QString& text);
    // How long typing may make the box's text: a text the program put in that is longer
    // than the typing limit keeps its own length as the limit while any of it is left in
    // the box, so a letter deleted from it can be typed back; the typing limit otherwise.
    int typingLimit(int box) const;

    QString maxVelocityResult() const { return m_maxVelocityResult; }
    void setMaxVelocityResult(const QString& value) { m_maxVelocityResult = value; }
    QString trainCfgName() const { return m_trainCfgName; }

    // A new consist: every box empty and nothing kept from the one before.
    void clear();
    // Another file is about to be read: what was kept for the consist before goes.
    void forgetKeptValues();
    // The values a read found; a value the file did not have leaves its box as it is.
    void take(const ConsistFile::ReadResult& read);

    // Why the description a Save writes would not read back as itself, at the first
    // character that keeps it from doing so (nothing when it would): a double quote,
    // backslash or line break typed; a double quote of the file's left without the
    // backslash before it; a backslash at its end, which would take the closing quote.
    // What the last load took from the file stands as the file held it
    // (quotedTextFault), and so does a backslash the file wrote right before the quote
    // that ends the description. character counts from 1 in the box.
    struct DescriptionFault {
        QuotedTextFault::Kind kind = QuotedTextFault::TypedQuote;
        int character = 0;
    };
    std::optional<DescriptionFault> descriptionFault() const;
    // The description as a Save wrote it: the box shows it, and the file holds it now.
    void setWrittenDescription(const QString& written);

    // The writer's header for a consist saved under fileName. The light program writes
    // the kept TrainCfg name (when a load gave one).
    ConsistFile::HeaderValues forWriting(const QString& fileName, const ConsistEditorOptions& options) const;

private:
    std::array<QString, kBoxes> m_boxes;
    // Per box: which of its characters are still those the program put in, and how long
    // that text was.
    std::array<QList<bool>, kBoxes> m_given;
    std::array<int, kBoxes> m_givenLength{};
    // Per box: which of its characters the file holds (the last load took them from it,
    // or the last save wrote them into it).
    std::array<QList<bool>, kBoxes> m_fromFile;
    // Per character of the description: the backslash the file wrote right before the
    // double quote that ends the description, which the load took as its end.
    QList<bool> m_closingBackslash;
    QString m_maxVelocityResult;
    QString m_trainCfgName;
    // It was a quoted text, kept as the file wrote it between its quotes.
    bool m_trainCfgNameQuoted = false;
};
