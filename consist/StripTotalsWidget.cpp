#include "consist/StripTotalsWidget.h"

#include "common/FittedText.h"
#include "common/WindowPlacement.h"
#include "common/TextSource.h"
#include "consist/ConsistModel.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPainter>

namespace {

const QColor kPanelYellow(255, 255, 192);

// Layout in twips, relative to the box's top left corner.
constexpr int kValueLeft = 60;
constexpr int kValueWidth = 675;
constexpr int kUnitLeft = 840;
constexpr int kRowTops[5] = {45, 285, 525, 765, 1005};
constexpr int kRowHeight = 240;
constexpr qreal kDesignPoints = 9.75;

} // namespace

StripTotalsWidget::StripTotalsWidget(ConsistModel& model, QWidget* parent)
    : QWidget(parent), m_model(model)
{
    setObjectName(QStringLiteral("totalsArea"));
    const auto px = [this](int twips) { return twipsToPixels(twips, this); };
    setFixedSize(px(kWidthTwips), px(kHeightTwips));

    QFont font = this->font();
    font.setPointSizeF(kDesignPoints);
    struct Row {
        QLabel** value;
        const char* valueName;
        QLabel** unit;
        const char* unitName;
        const char* unitText;
        int textId;
    };
    const Row rows[5] = {
        {&lblWeight, "lblWeight", &Label7, "Label7", "tons", 564},
        {&lblImpTon, "lblImpTon", &Label11, "Label11", "Imp.ton", 565},
        {&lblLenght, "lblLenght", &Label8, "Label8", "meters", 566},
        {&lblFeet, "lblFeet", &Label9, "Label9", "feet", 567},
        {&lblWagons, "lblWagons", &Label10, "Label10", "wagons", 568},
    };
    for (int r = 0; r < 5; ++r) {
        QLabel* value = new QLabel(QStringLiteral("0"), this);
        value->setObjectName(QString::fromLatin1(rows[r].valueName));
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        value->setFont(font);
        value->setGeometry(px(kValueLeft), px(kRowTops[r]), px(kValueWidth), px(kRowHeight));
        *rows[r].value = value;
        QLabel* unit = new QLabel(this);
        unit->setObjectName(QString::fromLatin1(rows[r].unitName));
        // The unit reaches to the box's edge; a longer translation takes a smaller font.
        unit->setGeometry(px(kUnitLeft), px(kRowTops[r]), px(kWidthTwips - kUnitLeft) - 1, px(kRowHeight));
        FittedText::setShrinkingText(unit, uiText(rows[r].textId, QString::fromLatin1(rows[r].unitText)), font);
        *rows[r].unit = unit;
    }
    connect(&m_model, &ConsistModel::totalsChanged, this, &StripTotalsWidget::showTotals);
    showTotals();
}

void StripTotalsWidget::showTotals()
{
    const int valueWidth = twipsToPixels(kValueWidth, this);
    // The feet label may grow leftwards over the margin, up to the box's left edge.
    const int feetRoom = twipsToPixels(kValueLeft + kValueWidth, this);

    // Totals keep their designed size, but a wide screen font must not cut digits off the
    // left: the text shrinks until it fits its room.
    auto show = [](QLabel* label, const QString& text, qreal points, int room) {
        QFont font = label->font();
        font.setPointSizeF(points);
        while (points > 6.0 && FittedText::lineSize(QFontMetrics(font), text).width() > room) {
            points -= 0.5;
            font.setPointSizeF(points);
        }
        label->setFont(font);
        label->setText(text);
    };
    show(lblWeight, m_model.weightText(), m_model.weightFontPoints(), valueWidth);
    show(lblImpTon, m_model.impTonText(), m_model.impTonFontPoints(), valueWidth);
    show(lblLenght, m_model.lengthText(), kDesignPoints, valueWidth);
    show(lblWagons, m_model.wagonsText(), kDesignPoints, valueWidth);
    show(lblFeet, m_model.feetText(), m_model.feetFontPoints(), feetRoom);
    const QRect column(twipsToPixels(kValueLeft, this), twipsToPixels(kRowTops[3], this), valueWidth,
                       twipsToPixels(kRowHeight, this));
    const int width = qMin(column.right() + 1, qMax(column.width(), lblFeet->sizeHint().width()));
    lblFeet->setGeometry(column.right() + 1 - width, column.top(), width, column.height());
}

void StripTotalsWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), kPanelYellow);
    p.setPen(kPanelYellow.darker(130));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}
