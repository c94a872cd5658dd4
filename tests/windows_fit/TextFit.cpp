/*
 * Finds the controls of a window whose text is cut or set too small, and puts replacement texts
 * into a window's controls. clippedTexts and smallTexts walk every visible descendant that belongs
 * to the window itself, not to a window it owns. checkOne sends each control by type to a check
 * that measures its text with the control's own font and style, places that size by the control's
 * alignment and tests whether the part not cut away by the control or its parents contains it.
 * controlPath names the control in each result, and describe turns the results into failure lines.
 */
#include "TextFit.h"

#include "common/ElidedLabel.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOption>
#include <QTextDocument>
#include <QToolButton>
#include <QWidget>

namespace TextFit {
namespace {


// The part of control that is not cut away by its parents, in its own coordinates.
QRect unclippedRect(const QWidget* control, const QWidget* window)
{
    // Starts as the whole control; each ancestor up to the window cuts it to the part inside that
    // ancestor's rect, moved into the control's coordinates by the summed positions.
    QRect visible = control->rect();
    QPoint offset(0, 0);
    for (const QWidget* w = control; w && w != window; w = w->parentWidget()) {
        offset += w->pos();
        const QWidget* parent = w->parentWidget();
        if (!parent)
            break;
        // Example: a label at x 700, 400 wide, in an 800-wide window: the offset is 700, the
        // window's rect becomes x -700 to 99, so 100 pixels stay visible.
        visible &= parent->rect().translated(-offset);
    }
    return visible;
}

// The text as drawn: "&" marks a shortcut and is not shown, "&&" shows one "&".
QString shownText(const QString& text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // For "&&" the first "&" is skipped and the second kept; a "&" as the last character is
        // kept as it stands.
        if (text[i] == u'&' && i + 1 < text.size()) {
            ++i;
        }
        out += text[i];
    }
    return out;
}

QSize plainTextSize(const QFontMetrics& metrics, const QString& text)
{
    return metrics.size(0, text);
}

void checkLabel(const QLabel* label, const QWidget* window, QList<Clipped>& out)
{
    // Empty labels and labels showing a picture have no text to measure.
    if (label->text().isEmpty() || label->pixmap().isNull() == false)
        return;
    const int margin = label->margin();
    // The margin is taken off contentsRect on every side, where the label leaves it blank.
    QRect area = label->contentsRect().adjusted(margin, margin, -margin, -margin);
    // AutoText counts as rich only when Qt::mightBeRichText says so.
    const bool rich = label->textFormat() == Qt::RichText
        || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
    QSize size;
    if (rich) {
        QTextDocument document;
        document.setDefaultFont(label->font());
        // With no document margin, and a text width only when the label wraps, the document
        // measures the bare text at the width the label gives it.
        document.setDocumentMargin(0);
        document.setHtml(label->text());
        if (label->wordWrap())
            document.setTextWidth(area.width());
        size = QSize(qCeil(document.idealWidth()), qCeil(document.size().height()));
    } else if (label->wordWrap()) {
        // The 1 << 20 height leaves the height open, so the result's height is what the wrapped
        // lines need; the width is at least 1 even for a zero-wide label.
        size = label->fontMetrics()
                   .boundingRect(QRect(0, 0, std::max(area.width(), 1), 1 << 20), Qt::TextWordWrap, label->text())
                   .size();
    } else if (auto* elided = qobject_cast<const ElidedLabel*>(label)) {
        // An ElidedLabel is measured by the text it shows, not the full text it holds.
        size = plainTextSize(label->fontMetrics(), elided->shownText());
    } else {
        size = plainTextSize(label->fontMetrics(), label->text());
    }
    // Puts the needed size where the label draws it: a right-aligned "8000" in a rect as wide as
    // "800" starts left of x 0, so the shown part misses its left end.
    const QRect needed = QStyle::alignedRect(label->layoutDirection(), label->alignment(), size, area);
    const QRect shown = area & unclippedRect(label, window);
    if (!shown.contains(needed))
        out.append({controlPath(label, window), label->text(), needed, shown});
}

void checkButton(const QAbstractButton* button, const QWidget* window, QList<Clipped>& out)
{
    if (button->text().isEmpty())
        return;
    QStyle::SubElement contents;
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    option.icon = button->icon();
    option.iconSize = button->iconSize();
    if (qobject_cast<const QPushButton*>(button)) {
        contents = QStyle::SE_PushButtonContents;
    } else if (qobject_cast<const QCheckBox*>(button)) {
        contents = QStyle::SE_CheckBoxContents;
    } else if (qobject_cast<const QRadioButton*>(button)) {
        contents = QStyle::SE_RadioButtonContents;
    } else if (auto* tool = qobject_cast<const QToolButton*>(button)) {
        // An icon-only tool button with an icon shows no text.
        if (tool->toolButtonStyle() == Qt::ToolButtonIconOnly && !tool->icon().isNull())
            return;
        // A tool button is judged by its size hint against its size, not by a contents rect.
        if (tool->sizeHint().width() > tool->width() || tool->sizeHint().height() > tool->height())
            out.append({controlPath(button, window), button->text(), QRect(QPoint(), tool->sizeHint()), tool->rect()});
        return;
    } else {
        return;
    }
    // The style's contents rect: the part left for the text once the style's own frame or
    // indicator is taken off.
    QRect area = button->style()->subElementRect(contents, &option, button);
    QSize size = plainTextSize(button->fontMetrics(), shownText(button->text()));
    if (!button->icon().isNull()) {
        // The icon's width and a 4-pixel gap are added beside the text, and the height is at least
        // the icon's.
        size.rwidth() += button->iconSize().width() + 4;
        size.setHeight(std::max(size.height(), button->iconSize().height()));
    }
    // Check boxes and radio buttons draw their text from the left of their contents.
    const Qt::Alignment alignment = contents == QStyle::SE_PushButtonContents
        ? Qt::AlignCenter : Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter);
    const QRect needed = QStyle::alignedRect(button->layoutDirection(), alignment, size, area);
    const QRect shown = area & unclippedRect(button, window);
    if (!shown.contains(needed))
        out.append({controlPath(button, window), button->text(), needed, shown});
}

void checkGroupBox(const QGroupBox* box, const QWidget* window, QList<Clipped>& out)
{
    if (box->title().isEmpty())
        return;
    QStyleOptionGroupBox option;
    option.initFrom(box);
    option.text = box->title();
    option.lineWidth = 1;
    option.midLineWidth = 0;
    option.textAlignment = box->alignment();
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    if (box->isCheckable())
        option.subControls |= QStyle::SC_GroupBoxCheckBox;
    option.features = box->isFlat() ? QStyleOptionFrame::Flat : QStyleOptionFrame::None;
    // The style's rect for the title, whose top left is where the title text starts.
    const QRect label = box->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, box);
    const QSize size = plainTextSize(box->fontMetrics(), shownText(box->title()));
    const QRect needed(label.topLeft(), size);
    // The title may run past the label rect but must stay inside the box and the part its parents
    // leave visible.
    const QRect shown = box->rect() & unclippedRect(box, window);
    if (!shown.contains(needed))
        out.append({controlPath(box, window), box->title(), needed, shown});
}

void checkOne(const QWidget* control, const QWidget* window, QList<Clipped>& out)
{
    // QLabel is tried first, then any button, then a group box; a control gets only the first
    // check that matches.
    if (auto* label = qobject_cast<const QLabel*>(control))
        checkLabel(label, window, out);
    else if (auto* button = qobject_cast<const QAbstractButton*>(control))
        checkButton(button, window, out);
    else if (auto* box = qobject_cast<const QGroupBox*>(control))
        checkGroupBox(box, window, out);
}

} // namespace

QList<Clipped> clippedTexts(const QWidget* window)
{
    QList<Clipped> out;
    // findChildren searches recursively, so nested controls are checked; the window itself is not
    // among them.
    for (const QWidget* control : window->findChildren<QWidget*>()) {
        // A control inside another top-level window (a dialog the window owns) is
        // that window's business.
        if (control->window() != window || !control->isVisibleTo(window))
            continue;
        checkOne(control, window, out);
    }
    return out;
}

QList<Clipped> smallTexts(const QWidget* window, qreal points)
{
    QList<Clipped> out;
    for (const QWidget* control : window->findChildren<QWidget*>()) {
        if (control->window() != window || !control->isVisibleTo(window))
            continue;
        QString text;
        if (auto* label = qobject_cast<const QLabel*>(control); label && label->pixmap().isNull())
            text = label->text();
        else if (auto* button = qobject_cast<const QAbstractButton*>(control))
            text = button->text();
        else if (auto* box = qobject_cast<const QGroupBox*>(control))
            text = box->title();
        // Whitespace-only texts are skipped; a font sized in pixels has pointSizeF -1 and so is
        // listed as small.
        if (!text.trimmed().isEmpty() && control->font().pointSizeF() < points)
            out.append({controlPath(control, window),
                        QStringLiteral("%1 (%2 pt)").arg(text).arg(control->font().pointSizeF()), {}, {}});
    }
    return out;
}

std::string describe(const QList<Clipped>& clipped)
{
    std::string text;
    for (const Clipped& c : clipped) {
        // Formats a rect as "WxH at x,y" for the failure line.
        auto rect = [](const QRect& r) {
            return QStringLiteral("%1x%2 at %3,%4").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y());
        };
        text += QStringLiteral("%1 \"%2\": needs %3, shows %4\n")
                    .arg(c.control, c.text, rect(c.needed), rect(c.available))
                    .toStdString();
    }
    return text;
}

void setTexts(QWidget* window, const TextSource& textFor)
{
    QList<QWidget*> controls = window->findChildren<QWidget*>();
    // Prepended so the window's own text and title are offered too; top-level windows found below
    // get their titles through the same isWindow branch.
    controls.prepend(window);
    for (QWidget* control : controls) {
        if (auto* label = qobject_cast<QLabel*>(control)) {
            const QString text = textFor(label, label->text());
            if (text != label->text())
                label->setText(text);
        } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
            const QString text = textFor(button, button->text());
            if (text != button->text())
                button->setText(text);
        } else if (auto* box = qobject_cast<QGroupBox*>(control)) {
            const QString text = textFor(box, box->title());
            if (text != box->title())
                box->setTitle(text);
        }
        if (control->isWindow()) {
            const QString title = textFor(control, control->windowTitle());
            if (title != control->windowTitle())
                control->setWindowTitle(title);
        }
    }
}

QString controlPath(const QWidget* control, const QWidget* window)
{
    QStringList names;
    for (const QWidget* w = control; w && w != window; w = w->parentWidget()) {
        const QString name = w->objectName();
        // A control without an object name is named by its class; the window itself is not part of
        // the path.
        names.prepend(name.isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : name);
    }
    return names.join(u'/');
}

} // namespace TextFit
