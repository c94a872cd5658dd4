// The fit check itself: it must see a text cut by its own control and by a parent.
#include "TextFit.h"

#include "common/FittedText.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

TEST(TextFit, SeesTextsCutByTheirControlOrTheirParent)
{
    const QString longText = QStringLiteral("Number of wagons to insert");
    // Each case builds one control in an 800 by 200 window: 4 pixels of slack beyond the size hint
    // fit, a height of 4 cuts the line, and x 700 with width 400 runs 300 pixels past the window's
    // right edge.
    const struct {
        const char* what;
        std::function<QWidget*(QWidget* parent)> make;
        bool fits;
    } cases[] = {
        {"wide label", [&](QWidget* p) { auto* l = new QLabel(longText, p); l->resize(l->sizeHint() + QSize(4, 0)); return l; }, true},
        {"narrow label", [&](QWidget* p) { auto* l = new QLabel(longText, p); l->resize(40, 30); return l; }, false},
        {"short label", [&](QWidget* p) { auto* l = new QLabel(longText, p); l->resize(l->sizeHint().width() + 4, 4); return l; }, false},
        {"right-aligned number cut on the left",
         [&](QWidget* p) {
             // "8000" in room for "800": right alignment pushes the first digit out on the left.
             auto* l = new QLabel(QStringLiteral("8000"), p);
             l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
             l->resize(l->fontMetrics().horizontalAdvance(QStringLiteral("800")), 30);
             return l;
         },
         false},
        {"label beyond its parent", [&](QWidget* p) { auto* l = new QLabel(longText, p); l->setGeometry(700, 0, 400, 30); return l; }, false},
        {"wrapped label tall enough",
         [&](QWidget* p) {
             auto* l = new QLabel(longText, p);
             l->setWordWrap(true);
             // heightForWidth gives the height the three or more wrapped lines need at width 90;
             // one line height does not hold them.
             l->resize(90, l->heightForWidth(90));
             return l;
         },
         true},
        {"wrapped label too short",
         [&](QWidget* p) {
             auto* l = new QLabel(longText, p);
             l->setWordWrap(true);
             l->resize(90, l->fontMetrics().height());
             return l;
         },
         false},
        {"button from its size hint", [&](QWidget* p) { auto* b = new QPushButton(QStringLiteral("&Use values"), p); b->resize(b->sizeHint()); return b; }, true},
        {"narrow button", [&](QWidget* p) { auto* b = new QPushButton(QStringLiteral("&Use values"), p); b->resize(30, b->sizeHint().height()); return b; }, false},
        {"narrow check box", [&](QWidget* p) { auto* c = new QCheckBox(longText, p); c->resize(60, c->sizeHint().height()); return c; }, false},
        {"check box from its size hint", [&](QWidget* p) { auto* c = new QCheckBox(longText, p); c->resize(c->sizeHint()); return c; }, true},
        {"group title wider than the box", [&](QWidget* p) { auto* g = new QGroupBox(longText, p); g->resize(50, 60); return g; }, false},
    };
    for (const auto& c : cases) {
        // A fresh window for each case; the control it parents is destroyed with it at the end of
        // the iteration.
        QWidget window;
        window.resize(800, 200);
        c.make(&window);
        window.show();
        // Lets the show settle before the texts are measured.
        QApplication::processEvents();
        EXPECT_EQ(TextFit::clippedTexts(&window).isEmpty(), c.fits) << c.what << "\n"
                                                                   << TextFit::describe(TextFit::clippedTexts(&window));
    }
}

TEST(TextFit, OtherTextsGoIntoTheControls)
{
    QWidget window;
    auto* label = new QLabel(QStringLiteral("Cancel"), &window);
    auto* button = new QPushButton(QStringLiteral("&Cancel"), &window);
    auto* box = new QGroupBox(QStringLiteral("Cancel"), &window);
    window.setWindowTitle(QStringLiteral("Cancel"));
    // Replaces "&Cancel" and "Cancel" and returns any other text unchanged; the expectations below
    // show group titles and window titles go through the same source.
    TextFit::setTexts(&window, [](const QWidget*, const QString& present) {
        return present == QLatin1String("&Cancel") ? QStringLiteral("&Abbrechen")
            : present == QLatin1String("Cancel")   ? QStringLiteral("Abbrechen")
                                                   : present;
    });
    EXPECT_EQ(label->text(), QStringLiteral("Abbrechen"));
    EXPECT_EQ(button->text(), QStringLiteral("&Abbrechen"));
    EXPECT_EQ(box->title(), QStringLiteral("Abbrechen"));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Abbrechen"));
}

TEST(FittedText, LongNamesBreakAtSpacesAndLoseWholeWordsToAnEllipsis)
{
    // Every character as wide as the next, so the cases do not depend on the font.
    const QFontMetrics metrics(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    const QString ellipsis(QChar(0x2026));
    // The width is that of "No. 115 Phase V…", so that second line with its ellipsis just fits,
    // while one more word would not.
    const int width = FittedText::lineSize(metrics, QStringLiteral("No. 115 Phase V") + ellipsis).width();
    const struct {
        const char* name;
        int lines;
        const char* shown; // "…" is the ellipsis
    } cases[] = {
        {"BR 218", 2, "BR 218"},
        {"Amtrak Genesis No. 115", 2, "Amtrak Genesis\nNo. 115"},
        {"Amtrak Genesis No. 115 Phase V with ditch lights", 2, "Amtrak Genesis\nNo. 115 Phase V…"},
        {"Amtrak Genesis No. 115 Phase V with ditch lights", 1, "Amtrak Genesis…"},
        {"  Amtrak   Genesis  ", 2, "Amtrak Genesis"},
    };
    for (const auto& c : cases) {
        // wrappedAtWords breaks at spaces into at most c.lines lines and ends a text it cuts with
        // an ellipsis.
        const QString shown = FittedText::wrappedAtWords(QString::fromUtf8(c.name), metrics, width, c.lines);
        EXPECT_EQ(shown, QString::fromUtf8(c.shown)) << c.name;
    }
    // A word wider than a line is shortened, never split over two lines.
    const QString word = QStringLiteral("Schienenfahrzeugüberführungswagen");
    // The long word comes first, so the first line must be a shortened piece of it ending in an
    // ellipsis.
    const QString shown = FittedText::wrappedAtWords(word + QStringLiteral(" 7"), metrics, width, 2);
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Schienen"))) << qPrintable(shown);
    EXPECT_TRUE(shown.section(u'\n', 0, 0).endsWith(ellipsis)) << qPrintable(shown);
    for (const QString& line : shown.split(u'\n')) {
        EXPECT_LE(FittedText::lineSize(metrics, line).width(), width) << qPrintable(line);
        // No line may be a bare start of the word, which would mean the word was split across
        // lines.
        EXPECT_FALSE(word.startsWith(line)) << "a piece of the word without its ellipsis: " << qPrintable(line);
    }
}

// Fonts with taller lines than the design's: a label placed by hand grows to its line
// about its middle and inside its parent; pictures and labels a layout places stay.
TEST(FittedText, LabelsPlacedByHandGetTheirLineHeight)
{
    QWidget window;
    window.resize(300, 200);
    auto* middle = new QLabel(QStringLiteral("Picture size"), &window);
    // Height 4 is far below a text line; y 100 puts its middle at 102, where the grown label's
    // middle must stay.
    middle->setGeometry(10, 100, 120, 4);
    auto* top = new QLabel(QStringLiteral("Error level"), &window);
    // At y 0 the label cannot grow upward past its parent, so it keeps its top and grows down.
    top->setGeometry(10, 0, 120, 4);
    auto* picture = new QLabel(&window);
    // A label without text keeps its height of 4.
    picture->setGeometry(150, 100, 16, 4);
    auto* boxed = new QWidget(&window);
    boxed->setGeometry(0, 130, 300, 70);
    auto* inLayout = new QLabel(QStringLiteral("Loading file :"), boxed);
    auto* layout = new QVBoxLayout(boxed);
    layout->addWidget(inLayout);
    layout->activate();
    // The geometry the layout gave, to show the call leaves laid-out labels alone.
    const QRect laidOut = inLayout->geometry();

    FittedText::giveLabelsTheirLineHeight(&window);

    const int line = middle->fontMetrics().size(0, middle->text()).height();
    EXPECT_EQ(middle->height(), line);
    EXPECT_NEAR(middle->geometry().center().y(), 102, 1);
    EXPECT_EQ(top->y(), 0);
    EXPECT_EQ(top->height(), line);
    EXPECT_EQ(picture->height(), 4);
    EXPECT_EQ(inLayout->geometry(), laidOut);
    // After the labels grow, the fit check finds nothing cut.
    EXPECT_TRUE(TextFit::clippedTexts(&window).isEmpty()) << TextFit::describe(TextFit::clippedTexts(&window));
}

// A text too wide for its room keeps a readable font: the control must give it room.
TEST(FittedText, NeverShrinksBelowTheSmallestReadableSize)
{
    QFont design = QApplication::font();
    design.setPointSizeF(9.75);
    const QString text = QStringLiteral("Installierte Fahrzeuge");
    // A room 10 pixels wide fits no readable size, so the font shrinks only to within half a point
    // above kSmallestPoints.
    const qreal smallest = FittedText::shrunkToFit(design, text, QSize(10, 100), false).pointSizeF();
    EXPECT_GE(smallest, FittedText::kSmallestPoints);
    EXPECT_LT(smallest, FittedText::kSmallestPoints + 0.5);
    // With ample room the design size of 9.75 comes back unchanged.
    EXPECT_EQ(FittedText::shrunkToFit(design, text, QSize(2000, 100), false).pointSizeF(), 9.75);
}
