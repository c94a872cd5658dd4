#pragma once

#include "tester/TesterTypes.h"

#include <QString>

// What the checkers show while they work: the test window implements this with its
// labels and log lists; tests record the calls. Every member has a do-nothing
// default so a listener only overrides what it shows.
class TestObserver {
public:
    virtual ~TestObserver() = default;

    // Label5: the file under test ("" clears it).
    virtual void showCurrentFile(const QString& text) { Q_UNUSED(text); }
    // Label1: the decimal testedCount followed by " files tested".
    virtual void showTestedFiles(const QString& caption) { Q_UNUSED(caption); }

    // listTestedShapes: append the item and select it.
    virtual void logTestedShape(const QString& item) { Q_UNUSED(item); }
    // listTestedSounds: append the item and select it. Return false when the list can
    // take no more; the checker then asks for it to be emptied.
    virtual bool logTestedSound(const QString& item) { Q_UNUSED(item); return true; }
    virtual void clearTestedSounds() {}
    // listFailed: the full path of a consist, once per finding of a consist run.
    virtual void logFailedConsist(const QString& path) { Q_UNUSED(path); }

    // Label4 under imgErrors and "Error count".
    virtual void showErrorCount(qint32 count) { Q_UNUSED(count); }
    // A finding makes imgErrors, Label4 and Label8 visible.
    virtual void showErrorIcons() {}
    // Label6(0..2).
    virtual void showLevelCount(FindingLevel level, qint32 count) { Q_UNUSED(level); Q_UNUSED(count); }
    // Label9(index): 0 Syntax, 1 Missing, 2 Cabview, 3 Sounds, 4 Shapes, 5 Others.
    virtual void showCategoryCount(int labelIndex, qint32 count) { Q_UNUSED(labelIndex); Q_UNUSED(count); }

    // Every finding, after it was counted and (when its section and type have a report)
    // written or not.
    virtual void findingReported(const ReportedFinding& finding) { Q_UNUSED(finding); }

    // A report could not be written. Comes at most once between two startRun() calls;
    // the tester has already told the user through the common questions interface.
    virtual void reportWriteFailed(const QString& reportPath, const QString& reason)
    {
        Q_UNUSED(reportPath);
        Q_UNUSED(reason);
    }

    // Called after every line read, so the window can repaint and take clicks.
    virtual void yieldToEventLoop() {}
};
