#pragma once

#include "tester/TestRun.h"

#include <QList>
#include <QString>

#include <functional>

// A test run without its window: a list of items with their check marks, the
// cab-view and sound boxes ticked, the duplicate box not, and nothing shown. beforeItem
// is called at each item's turn with the number of turns taken before it.
class HeadlessRunHost : public TestRunHost {
public:
    struct Item {
        QString text;
        bool checked = true;
    };
    QList<Item> items;
    std::function<void(int)> beforeItem;
    int itemYields = 0;

    int itemCount() const override { return int(items.size()); }
    QString itemText(int i) const override { return i < items.size() ? items[i].text : QString(); }
    bool itemChecked(int i) const override { return i < items.size() && items[i].checked; }
    bool cabViewsTicked() const override { return true; }
    bool soundsTicked() const override { return true; }
    bool duplicatesTicked() const override { return false; }
    void showRunStarted() override {}
    void showRunIdle() override {}
    void showRunTotals(qint32) override {}
    void setTestEnabled(bool) override {}
    void setEditConsistEnabled(bool) override {}
    void setShowErrorsEnabled(bool) override {}
    void showDeleteConsists() override {}
    bool anyFailedConsist() const override { return false; }
    void setBusy(bool) override {}
    void setProgressMaximum(int) override {}
    void setProgressValue(int) override {}
    void redrawTestedFiles() override {}
    void showReportViewer() override {}
    void yieldBetweenItems() override
    {
        if (beforeItem)
            beforeItem(itemYields);
        ++itemYields;
    }
};
