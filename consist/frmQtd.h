#pragma once

#include <QDialog>

class ConsistModel;
class QLabel;
class QLineEdit;
class QPushButton;

// The quantity prompt: how many copies of a wagon "Add several of same type" adds.
// Modal, no caption.
class frmQtd : public QDialog {
    Q_OBJECT

public:
    explicit frmQtd(QWidget* parent = nullptr);

    // The count typed in the prompt last; 0 when it was cancelled.
    static int multipleCount;

    // Shows the prompt with the wagon's name and returns multipleCount.
    static int askCount(const QString& wagonName, QWidget* parent);
    // The main window's "&Add several of same type" and "multiple": wagListLine is the
    // selected line of the wagon list (empty when none).
    static void insMultiple(ConsistModel& model, const QString& wagListLine, int wagonIndex, QWidget* parent);

    // Shows the wagon's name; the window widens for a long one.
    void setWagonName(const QString& name);

    void OKButton_Click();
    void CancelButton_Click();

    QLabel* Label2 = nullptr;
    QLineEdit* Text1 = nullptr;
    QLabel* Label1 = nullptr; // the wagon's name
    QPushButton* OKButton = nullptr;
    QPushButton* CancelButton = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override;

private:
    void fitTexts();
    QString m_wagonName;
};
