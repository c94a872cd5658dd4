#pragma once

#include <QString>
#include <functional>

class ConsistModel;

// The quantity prompt (frmQtd) and "Add several of same type" (insMultiple) without
// windows.
namespace QuantityPrompt {

// The count box takes Backspace, "/" and the digits (codes 47 to 57).
bool keyAllowed(int keyCode);
// The count the box gives: its leading digits; 0 when it starts with anything else.
int countOf(const QString& text);

// The largest count insMultiple takes.
inline constexpr int kMaxCount = 99;

// The wagon name the prompt shows: the list line before its first "[", trimmed.
QString wagonNameOf(const QString& wagListLine);

// Adds copies of the wagon of wagListLine in front of the selected picture of the
// shown page (or at the first slot of the next page when none is selected), then
// renumbers the units. askCount shows the prompt with the wagon's name and returns
// the count (0 when cancelled). Stops early when the strip is full.
void insMultiple(ConsistModel& model, const QString& wagListLine,
                 const std::function<int(const QString& wagonName)>& askCount);

} // namespace QuantityPrompt
