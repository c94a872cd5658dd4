#pragma once

#include "catalogue/UnitListItemUi.h"
#include "shell/frmMain.h"

#include <QLineEdit>
#include <QListWidget>
#include <QString>
#include <QTest>

#include <functional>
#include <optional>

// The user's side of the consist's save question, shared by the full and light
// editions' tests: the texts asked, the keys that answer them and the gestures that
// change a consist.
namespace SaveQuestionGestures {

inline const QString kSaveChanges = QStringLiteral("Save changes to the consist?");
inline const QString kOverwrite = QStringLiteral("Overwrite this consist?");

// Keys for the save question and the overwrite question; Return for any other box.
inline std::function<int(const QString&)> keys(Qt::Key save, Qt::Key overwrite = Qt::Key_Y)
{
    return [save, overwrite](const QString& text) {
        if (text == kSaveChanges)
            return int(save);
        if (text == kOverwrite)
            return int(overwrite);
        return int(Qt::Key_Return);
    };
}

// The first wagon of the list added with the mouse; its file name.
inline QString addWagon(frmMain& window)
{
    QListWidget* list = window.wagList;
    const QPoint at = list->visualItemRect(list->item(0)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    const std::optional<UnitRef> unit = unitOfItem(list->item(0));
    return unit ? unit->fileName : QString();
}

// A changed consist with one wagon and the name typed into the file-name box; the
// wagon's file name.
inline QString editConsist(frmMain& window, const QString& name)
{
    const QString wagon = addWagon(window);
    QTest::mouseClick(window.Text2[0], Qt::LeftButton);
    QTest::keyClick(window.Text2[0], Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(window.Text2[0], name);
    return wagon;
}

} // namespace SaveQuestionGestures
