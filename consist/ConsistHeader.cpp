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
}

void ConsistHeader::edit(int box, const QString& text)
{
    if (box < 0 || box >= kBoxes)
        return;
    // One edit replaces one stretch: what the old and new texts share at both ends stays,
    // and its characters keep their origin.
    m_given[box] = originAfterEdit(m_boxes[box], m_given[box], text);
    m_fromFile[box] = originAfterEdit(m_boxes[box], m_fromFile[box], text);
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
}

void ConsistHeader::take(const ConsistFile::ReadResult& read)
{
    if (read.trainCfgName)
        m_trainCfgName = *read.trainCfgName;
    if (read.description) {
        setText(DescriptionBox, *read.description);
        m_fromFile[DescriptionBox] = QList<bool>(read.description->size(), true);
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
    header.trainCfgName = options.keepLoadedTrainCfg && !m_trainCfgName.isEmpty() ? m_trainCfgName : fileName;
    // Read back without the blanks at its ends, as MSTS reads it.
    header.description = trimBlanks(m_boxes[DescriptionBox]);
    header.serial = m_boxes[SerialBox];
    // The light program has no calculator, but the loaded consist's own value is still
    // the one MSTS's trains run with: it is kept there too.
    header.maxVelocity = m_maxVelocityResult.isEmpty() ? m_boxes[MaxVelocityBox] : m_maxVelocityResult;
    header.durability = m_boxes[DurabilityBox];
    return header;
}

bool ConsistHeader::descriptionReadsBack() const
{
    // The file gets the box less the blanks at its ends.
    const QString& box = m_boxes[DescriptionBox];
    const QStringView written = trimBlanks(QStringView(box));
    const qsizetype from = written.isEmpty() ? 0 : written.data() - box.constData();
    return fitsBetweenQuotes(written, m_fromFile[DescriptionBox].mid(from, written.size()));
}

void ConsistHeader::setWrittenDescription(const QString& written)
{
    if (m_boxes[DescriptionBox] != written)
        setText(DescriptionBox, written);
    m_fromFile[DescriptionBox] = QList<bool>(written.size(), true);
}
