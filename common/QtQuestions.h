#pragma once

#include "common/Questions.h"

#include <QString>

class QWidget;

// A message as the box shows it: a text that lists many names (a long question) keeps
// its first lines in the box and gives the whole text to the box's scrollable detail
// area, so the box and its buttons always fit the screen.
struct ShownMessage {
    QString text;
    QString detail; // empty: nothing more to show
};
inline constexpr int kMessageLinesShown = 14;
ShownMessage shownMessage(const QString& text, int linesShown = kMessageLinesShown);

// The questions interface on real message boxes.
class QtQuestions : public Questions {
public:
    explicit QtQuestions(QWidget* parent = nullptr) : m_parent(parent) {}
    Answer ask(const Message& message) override;
    std::optional<QString> askText(const QString& prompt, const QString& title,
                                   const QString& initial) override;

private:
    QWidget* m_parent;
};
