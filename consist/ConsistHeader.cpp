#include "consist/ConsistHeader.h"

#include "common/MstsText.h"

#include <algorithm>

QString ConsistHeader::text(int box) const
{
    return box >= 0 && box < kBoxes ? m_boxes[box] : QString();
}

void ConsistHeader::setText(int box, const QString& text)
{
    if (box < 0 || box >= kBoxes)
        return;
    m_boxes[box] = text;
    m_given[box] = QList<bool>(text.size(), true);
    m_givenLength[box] = int(text.size());
    m_fromFile[box].clear();
    if (box == DescriptionBox)
        m_closingBackslash.clear();
}

void ConsistHeader::edit(int box, const QString& text)
{
    if (box < 0 || box >= kBoxes)
        return;
    // One edit replaces one stretch: what the old and new texts share at both ends stays,
    // and its characters keep their origin.
    m_given[box] = originAfterEdit(m_boxes[box], m_given[box], text);
    m_fromFile[box] = originAfterEdit(m_boxes[box], m_fromFile[box], text);
    if (box == DescriptionBox)
        m_closingBackslash = originAfterEdit(m_boxes[box], m_closingBackslash, text);
    m_boxes[box] = text;
}

int ConsistHeader::typingLimit(int box) const
{
    if (box < 0 || box >= kBoxes)
        return kTypingLimit;
    const bool givenTextLeft = m_given[box].contains(true);
    return givenTextLeft ? std::max(kTypingLimit, m_givenLength[box]) : kTypingLimit;
}

void ConsistHeader::clear()
{
    for (int box = 0; box < kBoxes; ++box)
        setText(box, {});
    forgetKeptValues();
}

void ConsistHeader::forgetKeptValues()
{
    m_maxVelocityResult.clear();
    m_trainCfgName.clear();
    m_trainCfgNameQuoted = false;
}

void ConsistHeader::take(const ConsistFile::ReadResult& read)
{
    if (read.trainCfgName) {
        m_trainCfgName = *read.trainCfgName;
        m_trainCfgNameQuoted = read.trainCfgNameQuoted;
    }
    if (read.description) {
        setText(DescriptionBox, *read.description);
        m_fromFile[DescriptionBox] = QList<bool>(read.description->size(), true);
        if (read.descriptionClosedAfterBackslash && !read.description->isEmpty()) {
            m_closingBackslash = QList<bool>(read.description->size(), false);
            m_closingBackslash.last() = true;
        }
    }
    if (read.maxVelocity)
        setText(MaxVelocityBox, *read.maxVelocity);
    if (read.durability)
        setText(DurabilityBox, *read.durability);
    if (read.serial)
        setText(SerialBox, *read.serial);
}

ConsistFile::HeaderValues ConsistHeader::forWriting(const QString& fileName,
                                                    const ConsistEditorOptions& options) const
{
    ConsistFile::HeaderValues header;
    const bool kept = options.keepLoadedTrainCfg && !m_trainCfgName.isEmpty();
    header.trainCfgName = kept ? m_trainCfgName : fileName;
    header.trainCfgNameAsHeld = kept && m_trainCfgNameQuoted;
    // Read back without the blanks at its ends, as MSTS reads it.
    header.description = trimBlanks(m_boxes[DescriptionBox]);
    header.serial = m_boxes[SerialBox];
    // The light program has no calculator, but the loaded consist's own value is still
    // the one MSTS's trains run with: it is kept there too.
    header.maxVelocity = m_maxVelocityResult.isEmpty() ? m_boxes[MaxVelocityBox] : m_maxVelocityResult;
    header.durability = m_boxes[DurabilityBox];
    return header;
}

std::optional<ConsistHeader::DescriptionFault> ConsistHeader::descriptionFault() const
{
    // The file gets the box less the blanks at its ends.
    const QString& box = m_boxes[DescriptionBox];
    const QStringView written = trimBlanks(QStringView(box));
    if (written.isEmpty())
        return std::nullopt;
    const qsizetype from = written.data() - box.constData();
    const std::optional<QuotedTextFault> fault =
        quotedTextFault(written, m_fromFile[DescriptionBox].mid(from, written.size()));
    if (!fault)
        return std::nullopt;
    // The backslash the file wrote before its closing quote goes back there, as it was.
    if (fault->kind == QuotedTextFault::EndBackslash && m_closingBackslash.value(from + written.size() - 1))
        return std::nullopt;
    return DescriptionFault{fault->kind, int(from + fault->at + 1)};
}

void ConsistHeader::setWrittenDescription(const QString& written)
{
    // Whether the box's last character but its blanks was the file's closing backslash.
    const QString& box = m_boxes[DescriptionBox];
    const QStringView shown = trimBlanks(QStringView(box));
    const bool closing = !shown.isEmpty() && m_closingBackslash.value(shown.data() - box.constData() + shown.size() - 1);
    if (m_boxes[DescriptionBox] != written)
        setText(DescriptionBox, written);
    m_fromFile[DescriptionBox] = QList<bool>(written.size(), true);
    m_closingBackslash = QList<bool>(written.size(), false);
    if (closing && !written.isEmpty())
        m_closingBackslash.last() = true;
}
