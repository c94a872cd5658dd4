// A question that lists many names keeps its buttons on the screen.
#include "common/QtQuestions.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>

#include <gtest/gtest.h>

TEST(QuestionBox, ManyNamesGoToTheDetailAreaAndTheBoxFitsTheScreen)
{
    QStringList names;
    // 94 long names, far more lines than a box can show at once, so most of them must go to the
    // detail area.
    for (int i = 1; i <= 94; ++i)
        names << QStringLiteral("Consist number %1 with a long name.con").arg(i);
    const QString text = QStringLiteral("Do you want to send these consists to the trash?\r\n\r\n") + names.join(QStringLiteral("\r\n"));

    QRect boxFrame;
    QRect yesButton;
    QRect openFrame;
    bool detailsOpened = false;
    QRect yesOpen;
    QString shownText;
    QString detail;
    // ask blocks in the box's own event loop, so the inspection is queued to run once that loop is
    // going and the box is the active modal widget.
    QTimer::singleShot(0, qApp, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_TRUE(box);
        QApplication::processEvents();
        boxFrame = box->frameGeometry();
        QAbstractButton* yes = box->button(QMessageBox::Yes);
        // The Yes button in screen coordinates, to compare with the screen's available area.
        yesButton = QRect(yes->mapToGlobal(QPoint(0, 0)), yes->size());
        shownText = box->text();
        detail = box->detailedText();
        // The detail area opened: a scrolling box, and the buttons still on the screen.
        for (QAbstractButton* button : box->buttons())
            if (box->buttonRole(button) == QMessageBox::ActionRole) {
                // Every action-role button is clicked; the test counts that as opening the detail
                // area.
                button->click();
                detailsOpened = true;
            }
        QApplication::processEvents();
        openFrame = box->frameGeometry();
        yesOpen = QRect(yes->mapToGlobal(QPoint(0, 0)), yes->size());
        // Closing with No ends the box's loop, so ask returns No and the checks below run.
        box->done(QMessageBox::No);
    });
    QtQuestions onScreen;
    EXPECT_EQ(onScreen.ask({text, MessageIcon::Question, MessageButtons::YesNo, {}}), Answer::No);

    const QRect screen = QApplication::primaryScreen()->availableGeometry();
    EXPECT_LE(boxFrame.height(), screen.height());
    // The run's screen is expected to be 1000 pixels high, the height the checks above are meant
    // to be measured against.
    EXPECT_EQ(screen.height(), 1000);
    EXPECT_TRUE(screen.contains(yesButton)) << yesButton.y() << " on a screen " << screen.height() << " high";
    EXPECT_TRUE(detailsOpened);
    EXPECT_LE(openFrame.height(), screen.height());
    EXPECT_TRUE(screen.contains(yesOpen)) << yesOpen.y() << " with the details open";
    EXPECT_TRUE(shownText.startsWith(QStringLiteral("Do you want to send these consists to the trash?")));
    EXPECT_TRUE(shownText.contains(names.first()));
    // The last name is left out of the main text; the loop below finds it, with every other name,
    // in the detail.
    EXPECT_FALSE(shownText.contains(names.last()));
    for (const QString& name : names)
        EXPECT_TRUE(detail.contains(name)) << qPrintable(name);
}

TEST(QuestionBox, ShortMessagesStayWhole)
{
    const struct {
        const char* text;
        bool whole;
    } cases[] = {
        {"One line", true},
        {"a\nb\nc", true},
        {"1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10\r\n11\r\n12\r\n13\r\n14", true},
        {"1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10\r\n11\r\n12\r\n13\r\n14\r\n15", false},
        {"1\r2\r3\r4\r5\r6\r7\r8\r9\r10\r11\r12\r13\r14\r15", false},
    };
    // The 14-line message stays whole and the 15-line ones do not; the last case shows that a lone
    // "\r" counts as a line break too.
    for (const auto& c : cases) {
        const QString text = QString::fromLatin1(c.text);
        const ShownMessage shown = shownMessage(text);
        EXPECT_EQ(shown.detail.isEmpty(), c.whole) << c.text;
        EXPECT_EQ(shown.text == text, c.whole) << c.text;
        if (!c.whole) {
            // A cut message keeps kMessageLinesShown lines, which is one newline fewer, and the
            // rest goes to the detail.
            EXPECT_EQ(shown.text.count(u'\n'), kMessageLinesShown - 1) << c.text;
            EXPECT_TRUE(shown.detail.endsWith(QStringLiteral("15"))) << c.text;
        }
    }
}
