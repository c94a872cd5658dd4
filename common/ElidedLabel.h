#pragma once

#include <QLabel>

// A one-line label for texts of any length (paths, descriptions, status lines): what
// does not fit its width ends in a visible ellipsis instead of being cut off.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget* parent = nullptr) : QLabel(parent) {}

    // The text as drawn at the label's present width.
    QString shownText() const;

    // A long text does not make the window wider: it is shortened instead.
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};
