#pragma once

#include <QString>

// The quantity prompt (frmQtd) without its window; "Add several of same type" itself
// is StripOperations::insMultiple.
namespace QuantityPrompt {

// The count box takes Backspace, "/" and the digits (codes 47 to 57).
bool keyAllowed(int keyCode);
// The count the box gives: its leading digits; 0 when it starts with anything else.
int countOf(const QString& text);

// The largest count insMultiple takes.
inline constexpr int kMaxCount = 99;

// The wagon name the prompt shows: the list line before its first "[", trimmed.
QString wagonNameOf(const QString& wagListLine);

} // namespace QuantityPrompt
