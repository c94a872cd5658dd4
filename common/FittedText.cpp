#include "common/FittedText.h"

#include <QFontMetrics>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QStyle>
#include <QStyleOption>
#include <QStringList>

namespace FittedText {

QSize lineSize(const QFontMetrics& metrics, const QString& text)
{
    return metrics.size(Qt::TextSingleLine, text);
}

QString elided(const QString& text, const QFontMetrics& metrics, int width)
{
    // Eliding measures by advance, yet a drawn text may reach a pixel or two beyond it:
    // shorten until what is drawn fits, so the last letter is never cut at the edge.
    QString shown = metrics.elidedText(text, Qt::ElideRight, width);
    for (int room = width; room > 0 && lineSize(metrics, shown).width() > width;)
        shown = metrics.elidedText(text, Qt::ElideRight, --room);
    return shown;
}

namespace {

bool fits(const QFont& font, const QString& text, const QSize& room, bool wordWrap)
{
    const QFontMetrics metrics(font);
    const QSize needed = wordWrap
        ? metrics.boundingRect(QRect(0, 0, std::max(room.width(), 1), 1 << 20), Qt::TextWordWrap, text).size()
        : lineSize(metrics, text);
    return needed.width() <= room.width() && needed.height() <= room.height();
}

// A label placed by hand and lower than its text's lines grows about its middle,
// staying inside its parent.
void giveLineHeight(QLabel* label)
{
    QWidget* parent = label->parentWidget();
    if (!parent || label->text().isEmpty() || !label->pixmap().isNull() || label->wordWrap())
        return;
    if (const QLayout* layout = parent->layout(); layout && layout->indexOf(label) >= 0)
        return;
    const QRect frame = label->geometry();
    const int chrome = frame.height() - label->contentsRect().height() + 2 * label->margin();
    const int needed = label->fontMetrics().size(0, label->text()).height() + chrome;
    if (needed <= frame.height())
        return;
    QRect grown(frame.left(), frame.top() - (needed - frame.height()) / 2, frame.width(), needed);
    if (grown.bottom() > parent->height() - 1)
        grown.moveBottom(parent->height() - 1);
    if (grown.top() < 0)
        grown.moveTop(0);
    label->setGeometry(grown);
}

} // namespace

QFont shrunkToFit(const QFont& design, const QString& text, const QSize& room, bool wordWrap, qreal minPoints)
{
    QFont font = design;
    qreal points = design.pointSizeF();
    while (points - 0.5 >= minPoints && !fits(font, text, room, wordWrap)) {
        points -= 0.5;
        font.setPointSizeF(points);
    }
    return font;
}

void setShrinkingText(QLabel* label, const QString& text, const QFont& design)
{
    const int margin = label->margin();
    QSize room = label->contentsRect().adjusted(margin, margin, -margin, -margin).size();
    // A single line gets the height it needs; only its width can ask for a smaller font.
    if (!label->wordWrap())
        room.setHeight(1 << 20);
    label->setFont(shrunkToFit(design, text, room, label->wordWrap()));
    label->setText(text);
    giveLineHeight(label);
}

void fitButtonFont(QPushButton* button, const QFont& design)
{
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    const QSize room = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button).size();
    // "&" marks the access key and takes no room.
    QString shown = button->text();
    shown.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    shown.remove(u'&');
    shown.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    button->setFont(shrunkToFit(design, shown, room, false));
}

void giveLabelsTheirLineHeight(QWidget* root)
{
    for (QLabel* label : root->findChildren<QLabel*>())
        giveLineHeight(label);
}

void setFixedSizeFitting(QWidget* window, const QSize& design)
{
    QSize size = design;
    if (const QLayout* layout = window->layout()) {
        size = size.expandedTo(layout->totalMinimumSize());
        if (layout->hasHeightForWidth())
            size.setHeight(std::max(size.height(), layout->totalHeightForWidth(size.width())));
    }
    window->setFixedSize(size);
}

QString wrappedAtWords(const QString& text, const QFontMetrics& metrics, int width, int maxLines)
{
    const QStringList words = text.simplified().split(u' ', Qt::SkipEmptyParts);
    QStringList lines;
    QString line;
    qsizetype next = 0;
    for (; next < words.size(); ++next) {
        const QString& word = words.at(next);
        const QString joined = line.isEmpty() ? word : line + u' ' + word;
        if (lineSize(metrics, joined).width() <= width) {
            line = joined;
            continue;
        }
        if (!line.isEmpty()) {
            lines << line;
            line.clear();
            if (lines.size() == maxLines)
                break;
        }
        if (lineSize(metrics, word).width() <= width) {
            line = word;
        } else {
            // A word wider than the line: shortened visibly on a line of its own.
            lines << elided(word, metrics, width);
            if (lines.size() == maxLines) {
                ++next;
                break;
            }
        }
    }
    if (!line.isEmpty() && lines.size() < maxLines) {
        lines << line;
        line.clear();
    }
    const bool cut = next < words.size() || !line.isEmpty();
    if (cut && !lines.isEmpty()) {
        QString& last = lines.last();
        const QString ellipsis(QChar(0x2026));
        if (!last.endsWith(ellipsis)) {
            // The ellipsis goes where the next word would start, taking room from the
            // line's last words when needed.
            QString shortened = last + ellipsis;
            while (lineSize(metrics, shortened).width() > width && last.contains(u' ')) {
                last.truncate(last.lastIndexOf(u' '));
                shortened = last + ellipsis;
            }
            last = lineSize(metrics, shortened).width() <= width ? shortened
                                                                 : elided(last + u' ' + ellipsis, metrics, width);
        }
    }
    return lines.join(u'\n');
}

} // namespace FittedText
