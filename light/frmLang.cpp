/*
 * Shows the language choices as radio buttons, with captions drawn from the built-in table through
 * LanguageChoice. Each click is handed to m_choice. OK shows the restart message and then stores
 * m_choice's value. Cancel closes the dialog and leaves the stored setting as it was.
 */
#include "light/frmLang.h"

#include "common/Questions.h"
#include "common/WindowPlacement.h"
#include "common/SettingsStore.h"
#include "light/UiStringTable.h"

#include <QGridLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

frmLang::frmLang(QWidget* parent)
    : QDialog(parent, fixedDialogFlags())
    , m_choice(settingsStore().value(SettingKey::language))
{
    setObjectName(QStringLiteral("frmLang"));
    setModal(true);
    const UiStringTable& table = UiStringTable::builtIn();
    setWindowTitle(m_choice.caption(table));

    auto* layout = new QGridLayout(this);
    auto* options = new QVBoxLayout;
    for (int i = 0; i < LanguageChoice::kOptionCount; ++i) {
        Option1[i] = new QRadioButton(m_choice.optionText(table, i), this);
        Option1[i]->setObjectName(QStringLiteral("Option1_%1").arg(i));
        // The index is captured by value, so each button reports its own option.
        connect(Option1[i], &QRadioButton::clicked, this, [this, i] { Option1_Click(i); });
        options->addWidget(Option1[i]);
    }
    options->addStretch();
    layout->addLayout(options, 0, 0, 3, 1);

    OKButton = new QPushButton(m_choice.okText(table), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setDefault(true);
    CancelButton = new QPushButton(m_choice.cancelText(table), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    layout->addWidget(OKButton, 0, 1, Qt::AlignTop);
    layout->addWidget(CancelButton, 1, 1, Qt::AlignTop);
    layout->setRowStretch(2, 1);
    connect(OKButton, &QPushButton::clicked, this, &frmLang::OKButton_Click);
    connect(CancelButton, &QPushButton::clicked, this, &frmLang::CancelButton_Click);

    // A stored language no option chooses (the Dutch block) leaves every option clear.
    if (const std::optional<int> option = m_choice.initialOption())
        Option1[*option]->setChecked(true);
    // The dialog takes the layout's size and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void frmLang::Option1_Click(int index)
{
    m_choice.optionClicked(index);
}

void frmLang::OKButton_Click()
{
    // Only the stored setting changes here; the running program keeps its current language offset
    // until the next start.
    showMessage(m_choice.restartMessage(UiStringTable::builtIn()), MessageIcon::Information);
    settingsStore().setValue(SettingKey::language, m_choice.valueToStore());
    accept();
}

void frmLang::CancelButton_Click()
{
    // The stored language is left untouched, even if an option was clicked.
    reject();
}
