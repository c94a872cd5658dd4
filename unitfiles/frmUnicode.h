#pragma once

#include <QWidget>
#include <functional>

class QListWidget;
class QPushButton;

// "Non-Unicode files": lists the rolling-stock files directly in the TRAINSET
// sub-folders that are not MSTS Unicode text ("&Verify") and converts them to it
// ("Con&vert"). Not modal; one at a time.
class frmUnicode : public QWidget {
    Q_OBJECT
public:
    // The shared wait window: show it with a text (and let it paint), then close it.
    struct WaitWindow {
        std::function<void(const QString&)> show;
        std::function<void()> close;
    };

    frmUnicode(const QString& trainsetPath, WaitWindow wait, QWidget* parent = nullptr);

    // Shows the window (the open one when there is one), centred on parent.
    static frmUnicode* open(const QString& trainsetPath, WaitWindow wait, QWidget* parent);
    static frmUnicode* current();

    void checkUnicode();     // "&Verify"
    void Command3_Click();   // "Con&vert"
    void Command2_Click();   // "&Cancel"

    QListWidget* List1 = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* Command3 = nullptr;
    QPushButton* Command2 = nullptr;

private:
    void showWait(const QString& text);
    void closeWait();

    QString m_trainsetPath;
    WaitWindow m_wait;
};
