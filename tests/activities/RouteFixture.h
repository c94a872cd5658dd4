#pragma once

#include "common/Questions.h"
#include "tools/mstsgen/MstsGenerator.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// A hand-made installation in a temporary folder: files are written as MSTS Unicode
// text (or 8-bit text when asked), messages are answered by a script and recorded.
class RouteFixture : public ::testing::Test {
public:
    QString root() const { return m_dir.path(); }
    QString path(const QString& relative) const { return m_dir.path() + u'/' + relative; }

    // Lines joined with CR LF behind the MSTS header line.
    void writeMsts(const QString& relative, const QStringList& lines, bool unicode = true)
    {
        const QString text = mstsHeaderLine(QLatin1Char('a')) + QStringLiteral("\r\n\r\n") + lines.join(QStringLiteral("\r\n"))
                             + QStringLiteral("\r\n");
        QDir().mkpath(QFileInfo(path(relative)).absolutePath());
        if (unicode) {
            ASSERT_TRUE(writeUnicodeText(path(relative), text));
        } else {
            writeRaw(relative, text.toLatin1());
        }
    }
    void writeRaw(const QString& relative, const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(path(relative)).absolutePath());
        QFile file(path(relative));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    void makeFolder(const QString& relative) { ASSERT_TRUE(QDir().mkpath(path(relative))); }

    // A route folder with its .trk naming it.
    void writeRoute(const QString& folder, const QString& nameLine, const QString& trk = {})
    {
        writeMsts(QStringLiteral("ROUTES/") + folder + u'/' + (trk.isEmpty() ? folder + QStringLiteral(".trk") : trk),
                  {QStringLiteral("Tr_RouteFile ("), QStringLiteral("\tRouteID ( ") + folder + QStringLiteral(" )"),
                   QStringLiteral("\t") + nameLine, QStringLiteral(")")});
    }

    QStringList messages() const
    {
        QStringList texts;
        for (const Message& m : m_questions.script.asked)
            texts.append(m.text);
        return texts;
    }
    const QList<Message>& asked() const { return m_questions.script.asked; }

    QTemporaryDir m_dir;
    ScopedScriptedQuestions m_questions;
};

// Readable failure output.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList& list, std::ostream* os)
{
    *os << '{';
    for (const QString& text : list)
        *os << '"' << text.toStdString() << "\" ";
    *os << '}';
}
QT_END_NAMESPACE
