#pragma once

#include "tester/TestObserver.h"
#include "tester/TesterTypes.h"

#include <QString>
#include <QVector>

// What testing one unit showed and found, in the order it happened, so a unit tested on
// another thread can be played back on the window's thread exactly as if it had been
// tested there: same counters, same reports byte for byte, same calls to the window.
struct RecordedUnit {
    enum class Kind : quint8 {
        Yield,        // the checker offered the window a turn
        CurrentFile,  // text: the file under test
        TestedFiles,  // the "files tested" caption is shown
        TestedFile,   // one more file tested
        Shape,        // text: a shape logged
        Sound,        // text: a sound logged
        Finding,      // text: tag, body: body lines joined by CR LF
    };
    struct Event {
        Kind kind = Kind::Yield;
        ListType listType = ListType::Missing;
        FindingLevel level = FindingLevel::Critical;
        QString text;
        QString body;
    };

    QVector<Event> events;
    // The unit folder values the checker left behind.
    QString unitFolder;
    QString unitRef;
    QString unitBase;
};

// The observer of a tester that records instead of showing. Findings reach it from the
// tester itself (see FileTester::setRecorder), already composed.
class UnitRecorder : public TestObserver {
public:
    explicit UnitRecorder(RecordedUnit& into) : m_into(&into) {}

    void showCurrentFile(const QString& text) override { add(RecordedUnit::Kind::CurrentFile, text); }
    void showTestedFiles(const QString&) override { add(RecordedUnit::Kind::TestedFiles); }
    void logTestedShape(const QString& item) override { add(RecordedUnit::Kind::Shape, item); }
    // Whether the window's list is full is only known when played back.
    bool logTestedSound(const QString& item) override
    {
        add(RecordedUnit::Kind::Sound, item);
        return true;
    }
    void yieldToEventLoop() override { add(RecordedUnit::Kind::Yield); }

    void testedFile() { add(RecordedUnit::Kind::TestedFile); }
    void finding(const QString& tag, const QString& body, ListType listType, FindingLevel level)
    {
        m_into->events.append({RecordedUnit::Kind::Finding, listType, level, tag, body});
    }

private:
    void add(RecordedUnit::Kind kind, const QString& text = {})
    {
        m_into->events.append({kind, ListType::Missing, FindingLevel::Critical, text, {}});
    }

    RecordedUnit* m_into;
};
