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
}

void ConsistHeader::edit(int box, const QString& text)
{
    if (box < 0 || box >= kBoxes)
        return;
    // One edit replaces one stretch: what the old and new texts share at both ends stays,
    // and its characters keep their origin.
    const QString& before = m_boxes[box];
    const qsizetype shortest = std::min(before.size(), text.size());
    qsizetype head = 0;
    while (head < shortest && before[head] == text[head])
        ++head;
    qsizetype tail = 0;
    while (tail < shortest - head && before[before.size() - 1 - tail] == text[text.size() - 1 - tail])
        ++tail;
    const QList<bool>& given = m_given[box];
    QList<bool> now = given.mid(0, head);
    now.resize(text.size() - tail, false);
    now += given.mid(given.size() - tail);
    m_given[box] = now;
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
    if (read.description)
        setText(DescriptionBox, *read.description);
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
