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
    FittedText::giveLabelsTheirLineHeight(this);
    connect(&m_model, &ConsistModel::totalsChanged, this, &StripTotalsWidget::showTotals);
    showTotals();
}

void StripTotalsWidget::showTotals()
{
    const int valueWidth = twipsToPixels(kValueWidth, this);
    // A value may grow leftwards over the margin, up to the box's left edge.
    const int room = twipsToPixels(kValueLeft + kValueWidth, this);

    // Totals keep their designed size, but a wide screen font must not cut digits off the
    // left: the text takes a smaller font (not below the smallest readable one) and the
    // label the room its text still needs, up to the box's left edge and then to the
    // right, the unit beside it moving along; the middle of its row is kept.
    const int unitLeft = twipsToPixels(kUnitLeft, this);
    const int gap = unitLeft - twipsToPixels(kValueLeft + kValueWidth, this);
    auto show = [&](QLabel* label, QLabel* unit, const QString& text, qreal points, int row) {
        QFont font = label->font();
        font.setPointSizeF(points);
        while (points - 0.5 >= FittedText::kSmallestPoints
               && FittedText::lineSize(QFontMetrics(font), text).width() > room) {
            points -= 0.5;
            font.setPointSizeF(points);
        }
        label->setFont(font);
        label->setText(text);
        const QRect column(twipsToPixels(kValueLeft, this), twipsToPixels(kRowTops[row], this), valueWidth,
                           twipsToPixels(kRowHeight, this));
        const QSize hint = label->sizeHint();
        const int right = std::max(column.right() + 1, hint.width());
        const int width = qMin(right, qMax(column.width(), hint.width()));
        const int height = qMax(column.height(), hint.height());
        label->setGeometry(right - width, column.center().y() - height / 2, width, height);
        const QRect unitPlace = unit->geometry();
        unit->setGeometry(std::max(unitLeft, right + gap), unitPlace.top(),
                          this->width() - 1 - std::max(unitLeft, right + gap), unitPlace.height());
    };
    show(lblWeight, Label7, m_model.weightText(), m_model.weightFontPoints(), 0);
    show(lblImpTon, Label11, m_model.impTonText(), m_model.impTonFontPoints(), 1);
    show(lblLenght, Label8, m_model.lengthText(), kDesignPoints, 2);
    show(lblFeet, Label9, m_model.feetText(), m_model.feetFontPoints(), 3);
    show(lblWagons, Label10, m_model.wagonsText(), kDesignPoints, 4);
}

void StripTotalsWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), kPanelYellow);
    p.setPen(kPanelYellow.darker(130));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}
