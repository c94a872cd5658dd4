/*
 * Looks through the trainset folder for the files that findNonUnicodeFiles reports, lists them,
 * and converts the listed files one by one with convertToUnicode. Only one window is kept, in
 * g_current, so open reuses it until it is closed and deleted. Both the scan and the conversion
 * show the caller's wait window and an hourglass, and close both before any message box appears.
 */
#include "unitfiles/frmUnicode.h"

#include "common/WindowPlacement.h"
#include "common/Questions.h"
#include "unitfiles/UnicodeFiles.h"

#include <QApplication>
#include <QGridLayout>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>

namespace {

const QString kCaption = QStringLiteral("Non-Unicode files");
const QString kChecking = QStringLiteral("Please wait. Checking files...");
const QString kConverting = QStringLiteral("Please wait. Converting files...");
const QString kAllUnicode = QStringLiteral("All scanned files are in Unicode format");

// Guarded pointer: it turns null when the window is deleted on close, which lets open build a
// fresh window next time.
QPointer<frmUnicode> g_current;

// The sizes below are given in twips and turned into pixels through twipsToPixels.
int px(int twips)
{
    return twipsToPixels(twips, nullptr);
}

// The hourglass while a check or conversion holds the program; every message is
// shown with the normal pointer.
class BusyPointer {
public:
    BusyPointer() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyPointer() { end(); }
    // Restores the cursor at most once, so calling end before the destructor runs does not pop a
    // second override.
    void end()
    {
        if (m_on)
            QApplication::restoreOverrideCursor();
        m_on = false;
    }

private:
    bool m_on = true;
};

} // namespace

frmUnicode::frmUnicode(const QString& trainsetPath, WaitWindow wait, QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      m_trainsetPath(trainsetPath),
      m_wait(std::move(wait))
{
    setObjectName(QStringLiteral("frmUnicode"));
    setWindowTitle(kCaption);

    List1 = new QListWidget(this);
    List1->setObjectName(QStringLiteral("List1"));
    List1->setMinimumSize(px(9015), px(2595));
    QPalette ground = List1->palette();
    ground.setColor(QPalette::Base, QColor(229, 241, 159));
    List1->setPalette(ground);

    auto button = [this](const QString& text, const char* name) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        b->setMinimumWidth(px(1080));
        return b;
    };
    Command1 = button(QStringLiteral("&Verify"), "Command1");
    Command3 = button(QStringLiteral("Con&vert"), "Command3");
    Command2 = button(QStringLiteral("&Cancel"), "Command2");

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(px(120), px(120), px(120), px(120));
    grid->addWidget(List1, 0, 0, 1, 4);
    grid->setColumnStretch(0, 1);
    grid->addWidget(Command1, 1, 1);
    grid->addWidget(Command3, 1, 2);
    grid->addWidget(Command2, 1, 3);
    grid->setSizeConstraint(QLayout::SetFixedSize);

    connect(Command1, &QPushButton::clicked, this, &frmUnicode::checkUnicode);
    connect(Command3, &QPushButton::clicked, this, &frmUnicode::Command3_Click);
    connect(Command2, &QPushButton::clicked, this, &frmUnicode::Command2_Click);
}

frmUnicode* frmUnicode::open(const QString& trainsetPath, WaitWindow wait, QWidget* parent)
{
    if (!g_current) {
        g_current = new frmUnicode(trainsetPath, std::move(wait), parent);
        // Deleting on close resets g_current, so the trainsetPath and wait passed to a later call
        // take effect only after this window has been closed.
        g_current->setAttribute(Qt::WA_DeleteOnClose);
        g_current->adjustSize();
        placeWindow(g_current, std::nullopt, parent);
    }
    g_current->show();
    g_current->raise();
    g_current->activateWindow();
    return g_current;
}

frmUnicode* frmUnicode::current()
{
    return g_current;
}

void frmUnicode::showWait(const QString& text)
{
    if (m_wait.show)
        m_wait.show(text);
}

void frmUnicode::closeWait()
{
    if (m_wait.close)
        m_wait.close();
}

void frmUnicode::checkUnicode()
{
    showWait(kChecking);
    BusyPointer busy;
    // Each Verify replaces the whole list rather than adding to it.
    List1->clear();
    List1->addItems(findNonUnicodeFiles(m_trainsetPath));
    closeWait();
    // The wait window and the pointer are dropped before the message box, so the message shows
    // with the normal pointer.
    busy.end();
    if (List1->count() == 0)
        showMessage(kAllUnicode, MessageIcon::Information);
}

void frmUnicode::Command3_Click()
{
    // With nothing listed there is nothing to convert, and no wait window is shown.
    if (List1->count() == 0)
        return;
    showWait(kConverting);
    BusyPointer busy;
    QStringList refused;
    QString stopped;
    int row = 0;
    // row moves on only past refused files, because takeItem shifts the later rows up: with three
    // files where the first converts, the second is then read at row 0 again.
    while (row < List1->count()) {
        const QString path = List1->item(row)->text();
        const UnicodeConversion result = convertToUnicode(path);
        if (result.outcome == UnicodeConversion::Outcome::Converted
            || result.outcome == UnicodeConversion::Outcome::AlreadyUnicode) {
            // Either way the scan takes the file now: it is listed no longer.
            delete List1->takeItem(row);
        } else if (result.outcome == UnicodeConversion::Outcome::Refused) {
            // Left listed and untouched; the run goes on with the next file.
            refused.append(path + QStringLiteral(" (") + result.reason + QLatin1Char(')'));
            ++row;
        } else {
            // Any other outcome ends the run, and the files from this one on stay listed.
            stopped = conversionStoppedText(path, result.reason);
            break;
        }
    }
    closeWait();
    busy.end();
    // The stop message comes first, then the refused files, each with its reason in brackets.
    if (!stopped.isEmpty())
        showMessage(stopped, MessageIcon::None);
    if (!refused.isEmpty())
        showMessage(conversionRefusedText(refused), MessageIcon::Exclamation);
}

void frmUnicode::Command2_Click()
{
    close();
}
