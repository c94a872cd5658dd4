#pragma once

#include "common/Questions.h"

class QWidget;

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
