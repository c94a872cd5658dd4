/*
 * Shows the program's questions in real Qt dialogs. ask builds a message box from a Message,
 * shortens a long text with shownMessage, and maps the pressed button back to an Answer; askText
 * uses a one-line input dialog. Both dialogs sit over the widget given at construction, or else
 * the active window, and use the program title when no title is given.
 */
#include "common/QtQuestions.h"

#include "common/ProgramFolder.h"

#include <QApplication>
#include <algorithm>
#include <QInputDialog>
#include <QMessageBox>

ShownMessage shownMessage(const QString& text, int linesShown)
{
    // Lines end in LF or CR LF; a lone CR also breaks a line in a message box.
    QString normal = text;
    // CR LF is turned into LF before lone CRs are, so "a\r\nb" gives two lines and not an empty
    // line between them.
    normal.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    normal.replace(u'\r', u'\n');
    const QStringList lines = normal.split(u'\n');
    // A text with exactly linesShown lines (14 by default) is returned as it came, with no detail.
    if (lines.size() <= linesShown)
        return {text, {}};
    // Keeps one line fewer than allowed, so that with the ellipsis line the box shows linesShown
    // lines: 20 lines at 14 give 13 lines plus "…". The max keeps at least one line when
    // linesShown is 1 or less. The detail gets the whole normalized text.
    QStringList first = lines.mid(0, std::max(1, linesShown - 1));
    first.append(QStringLiteral("\u2026"));
    return {first.join(u'\n'), normal};
}

Answer QtQuestions::ask(const Message& message)
{
    QMessageBox box(m_parent ? m_parent : QApplication::activeWindow());
    const ShownMessage shown = shownMessage(message.text);
    box.setText(shown.text);
    if (!shown.detail.isEmpty())
        box.setDetailedText(shown.detail);
    box.setWindowTitle(message.title.isEmpty() ? programTitle() : message.title);
    switch (message.icon) {
    case MessageIcon::None: box.setIcon(QMessageBox::NoIcon); break;
    case MessageIcon::Critical: box.setIcon(QMessageBox::Critical); break;
    case MessageIcon::Question: box.setIcon(QMessageBox::Question); break;
    case MessageIcon::Exclamation: box.setIcon(QMessageBox::Warning); break;
    case MessageIcon::Information: box.setIcon(QMessageBox::Information); break;
    }
    switch (message.buttons) {
    case MessageButtons::Ok: box.setStandardButtons(QMessageBox::Ok); break;
    case MessageButtons::OkCancel: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
    case MessageButtons::YesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    case MessageButtons::YesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    case MessageButtons::RetryCancel: box.setStandardButtons(QMessageBox::Retry | QMessageBox::Cancel); break;
    }
    // Cancel, and any result not listed here, becomes Answer::Cancel.
    switch (box.exec()) {
    case QMessageBox::Ok: return Answer::Ok;
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::No: return Answer::No;
    case QMessageBox::Retry: return Answer::Retry;
    default: return Answer::Cancel;
    }
}

std::optional<QString> QtQuestions::askText(const QString& prompt, const QString& title,
                                            const QString& initial)
{
    bool ok = false;
    const QString text = QInputDialog::getText(m_parent ? m_parent : QApplication::activeWindow(),
                                               title.isEmpty() ? programTitle() : title, prompt,
                                               QLineEdit::Normal, initial, &ok);
    // ok is false only when the dialog was cancelled; an accepted empty text is still returned as
    // an empty string.
    if (!ok)
        return std::nullopt;
    return text;
}
