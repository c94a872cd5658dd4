#pragma once

#include "light/LanguageChoice.h"

#include <QDialog>
#include <array>

class QPushButton;
class QRadioButton;

// The language chooser: the language is stored for the next start; the running
// program keeps its own.
class frmLang : public QDialog {
    Q_OBJECT
public:
    explicit frmLang(QWidget* parent = nullptr);

    std::array<QRadioButton*, LanguageChoice::kOptionCount> Option1{};
    QPushButton* OKButton = nullptr;
    QPushButton* CancelButton = nullptr;

    const LanguageChoice& choice() const { return m_choice; }

    void Option1_Click(int index);
    void OKButton_Click();
    void CancelButton_Click();

private:
    LanguageChoice m_choice;
};
