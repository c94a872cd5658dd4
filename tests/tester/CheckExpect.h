#pragma once

#include "TesterFixture.h"

// One expected finding: its full text, type, level and report file.
struct Expect {
    QString tag;
    QStringList body;
    ListType type;
    FindingLevel level;
    QString report; // "" when none is written
};

// Compares what the observer saw with the expectation, in order, and checks that each
// written entry stands in its report byte for byte.
inline void expectFindings(const RecordingObserver& observer, const QList<Expect>& expected,
                           const std::function<QByteArray(const QString&)>& readReport)
{
    ASSERT_EQ(observer.findings.size(), expected.size()) << [&] {
        std::string all;
        for (const ReportedFinding& f : observer.findings)
            all += f.message.toStdString() + "\n====\n";
        return all;
    }();
    for (qsizetype i = 0; i < expected.size(); ++i) {
        const ReportedFinding& got = observer.findings[i];
        const Expect& want = expected[i];
        SCOPED_TRACE("finding " + std::to_string(i) + " " + want.tag.toStdString());
        EXPECT_EQ(got.tag, want.tag);
        EXPECT_EQ(got.body.toStdString(), want.body.join(QStringLiteral("\r\n")).toStdString());
        EXPECT_EQ(int(got.listType), int(want.type));
        EXPECT_EQ(int(got.level), int(want.level));
        EXPECT_EQ(got.reportName, want.report);
        if (!want.report.isEmpty()) {
            const QByteArray bytes = (want.tag + QStringLiteral("\r\n") + want.body.join(QStringLiteral("\r\n"))
                                      + QStringLiteral("\r\n") + QString(40, u'-') + QStringLiteral("\r\n"))
                                         .toLatin1();
            EXPECT_TRUE(readReport(want.report).contains(bytes)) << readReport(want.report).toStdString();
        }
    }
}
