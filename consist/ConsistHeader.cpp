#include "consist/ConsistHeader.h"

QString ConsistHeader::text(int box) const
{
    return box >= 0 && box < kBoxes ? m_boxes[box] : QString();
}

void ConsistHeader::setText(int box, const QString& text)
{
    if (box >= 0 && box < kBoxes)
        m_boxes[box] = text;
}

void ConsistHeader::clear()
{
    for (QString& box : m_boxes)
        box.clear();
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
        m_boxes[DescriptionBox] = *read.description;
    if (read.maxVelocity)
        m_boxes[MaxVelocityBox] = *read.maxVelocity;
    if (read.durability)
        m_boxes[DurabilityBox] = *read.durability;
    if (read.serial)
        m_boxes[SerialBox] = *read.serial;
}

ConsistFile::HeaderValues ConsistHeader::forWriting(const QString& fileName,
                                                    const ConsistEditorOptions& options) const
{
    ConsistFile::HeaderValues header;
    header.trainCfgName = options.keepLoadedTrainCfg && !m_trainCfgName.isEmpty() ? m_trainCfgName : fileName;
    header.description = m_boxes[DescriptionBox];
    header.serial = m_boxes[SerialBox];
    if (!options.defaultMaxVelocity)
        header.maxVelocity = m_maxVelocityResult.isEmpty() ? m_boxes[MaxVelocityBox] : m_maxVelocityResult;
    header.durability = m_boxes[DurabilityBox];
    return header;
}
