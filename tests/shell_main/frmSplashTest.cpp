/*
 * Checks how the start-up splash gives way to other windows. Each test gets a newly shown splash
 * that deletes itself on close and is held in a QPointer, so TearDown closes it only if it still
 * exists. The modal dialogs from modalDialog also delete themselves when closed. A processEvents
 * call follows each show or close so that the window changes have taken effect before the checks.
 */
#include "common/QtQuestions.h"
#include "shell/frmSplash.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Whatever opens while the splash is up comes in front of it with the focus: a modal
// window makes the splash step aside until the last one closes.
class SplashInFront : public ::testing::Test {
protected:
    void SetUp() override
    {
        splash = new frmSplash;
        // With WA_DeleteOnClose, closing destroys the splash and the QPointer becomes null, which
        // is why TearDown and the last test check for null.
        splash->setAttribute(Qt::WA_DeleteOnClose);
        splash->show();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        if (splash)
            splash->close();
        QApplication::processEvents();
    }
    static QDialog* modalDialog(const QString& title)
    {
        auto* dialog = new QDialog;
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setWindowTitle(title);
        dialog->setModal(true);
        return dialog;
    }
    QPointer<frmSplash> splash;
};

TEST_F(SplashInFront, ModalWindowsPutItAsideUntilTheLastOneCloses)
{
    // The splash must not carry the stay-on-top flag, so the outcome below comes from its stepping
    // aside rather than from stacking flags.
    ASSERT_FALSE(splash->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QPointer<QDialog> first = modalDialog(QStringLiteral("MSTS path"));
    first->show();
    QApplication::processEvents();
    EXPECT_FALSE(splash->isVisible());
    EXPECT_TRUE(first->isActiveWindow());

    // A message over the dialog: still aside; it goes when the message goes.
    QPointer<QDialog> second = modalDialog(QStringLiteral("ERROR"));
    second->show();
    QApplication::processEvents();
    EXPECT_TRUE(second->isActiveWindow());
    second->close();
    QApplication::processEvents();
    // Only one of the two modal windows has closed, so the splash stays hidden until the first
    // dialog is closed as well.
    EXPECT_FALSE(splash->isVisible());
    first->close();
    QApplication::processEvents();
    EXPECT_TRUE(splash->isVisible());
    EXPECT_FALSE(splash->steppedAside());
}

TEST_F(SplashInFront, QuestionBoxAskedDuringStartUpIsInFrontWithTheFocus)
{
    QtQuestions onScreen;
    bool seen = false;
    // Because ask blocks in the box's own modal loop, the zero-delay timer runs inside that loop.
    // There it waits up to 2000 ms for the box to take the focus, then answers it by pressing Y.
    QTimer::singleShot(0, [&] {
        QWidget* box = QApplication::activeModalWidget();
        // A failed ASSERT here returns only from the lambda, leaving seen false, which the check
        // after ask then catches.
        ASSERT_NE(box, nullptr);
        seen = true;
        EXPECT_TRUE(QTest::qWaitFor([box] { return box->isActiveWindow(); }, 2000));
        EXPECT_FALSE(splash->isVisible());
        QTest::keyClick(box, Qt::Key_Y);
    });
    const Answer answer = onScreen.ask({QStringLiteral("Do you wish to save these errors to a file?"),
                                        MessageIcon::Question, MessageButtons::YesNo, {}});
    EXPECT_TRUE(seen);
    EXPECT_EQ(answer, Answer::Yes);
    QApplication::processEvents();
    EXPECT_TRUE(splash->isVisible());
}

TEST_F(SplashInFront, OtherWindowsAreRaisedOverIt)
{
    QWidget debug;
    debug.setWindowTitle(QStringLiteral("Debug"));
    debug.show();
    QApplication::processEvents();
    // A plain window that is not modal gets the focus without hiding the splash.
    EXPECT_TRUE(splash->isVisible()); // the scan's progress stays in sight
    EXPECT_TRUE(debug.isActiveWindow());
}

TEST_F(SplashInFront, OnceClosedItStaysClosed)
{
    QPointer<QDialog> dialog = modalDialog(QStringLiteral("Default Editor"));
    dialog->show();
    QApplication::processEvents();
    splash->close(); // the end of start-up while the dialog is up
    QApplication::processEvents();
    ASSERT_TRUE(dialog);
    dialog->close();
    QApplication::processEvents();
    // The splash was closed while hidden, and closing the dialog must not bring it back. It may
    // already have been deleted.
    EXPECT_TRUE(splash.isNull() || !splash->isVisible());
}

} // namespace
