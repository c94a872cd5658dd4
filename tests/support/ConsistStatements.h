#pragma once

#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QVector>

// A consist text read the way MSTS reads it, independently of the program's readers:
// parted into words, quoted texts and brackets, whatever blanks, tabs and line ends
// stand between them, and its statements taken from the bracket structure.

struct ConsistUnitStatements {
    bool engine = false;
    QString name;   // of the EngineData / WagonData statement
    QString folder;
    QString uid;    // the UiD value as written
    bool flipped = false;
    bool operator==(const ConsistUnitStatements&) const = default;
};

struct ConsistStatements {
    QString trainCfg;
    // "KEYWORD=value" for each header statement but NextWagonUID, which the writer
    // works out afresh, and comments.
    QStringList header;
    QVector<ConsistUnitStatements> units;
    bool balanced = false; // every bracket closed, nothing after the Train block
    bool operator==(const ConsistStatements&) const = default;
};

namespace ConsistStatementsDetail {

struct Token {
    enum Kind { Word, Quoted, Open, Close } kind;
    QString text;
};

inline QVector<Token> tokensOf(const QString& text)
{
    QVector<Token> tokens;
    qsizetype i = 0;
    const auto isSpace = [](QChar c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\xFEFF'; };
    while (i < text.size()) {
        const QChar c = text[i];
        if (isSpace(c)) {
            ++i;
        } else if (c == u'(' || c == u')') {
            tokens.append({c == u'(' ? Token::Open : Token::Close, QString(c)});
            ++i;
        } else if (c == u'"') {
            const qsizetype close = text.indexOf(u'"', i + 1);
            const qsizetype end = close < 0 ? text.size() : close;
            tokens.append({Token::Quoted, text.mid(i + 1, end - i - 1)});
            i = end + 1;
        } else {
            const qsizetype from = i;
            while (i < text.size() && !isSpace(text[i]) && text[i] != u'(' && text[i] != u')' && text[i] != u'"')
                ++i;
            tokens.append({Token::Word, text.mid(from, i - from)});
        }
    }
    return tokens;
}

// The values of the statement whose "(" stands at tokens[at], to its own ")"; at moves
// past that ")". Nested statements are passed over.
inline QStringList valuesOf(const QVector<Token>& tokens, qsizetype& at)
{
    QStringList values;
    int depth = 0;
    for (; at < tokens.size(); ++at) {
        const Token& t = tokens[at];
        if (t.kind == Token::Open) {
            ++depth;
        } else if (t.kind == Token::Close) {
            if (--depth == 0) {
                ++at;
                return values;
            }
        } else if (depth == 1) {
            values << t.text;
        }
    }
    return values;
}

inline bool is(const Token& t, const char* keyword)
{
    return t.kind == Token::Word && t.text.compare(QLatin1String(keyword), Qt::CaseInsensitive) == 0;
}

} // namespace ConsistStatementsDetail

inline ConsistStatements consistStatements(const QString& text)
{
    using namespace ConsistStatementsDetail;
    ConsistStatements found;
    const QVector<Token> tokens = tokensOf(text);
    qsizetype at = 0;
    while (at < tokens.size() && !is(tokens[at], "Train"))
        ++at;
    ++at; // its "(" opens the first level
    int depth = 0;
    for (; at < tokens.size(); ++at) {
        const Token& t = tokens[at];
        if (t.kind == Token::Open) {
            ++depth;
            continue;
        }
        if (t.kind == Token::Close) {
            if (--depth == 0) {
                found.balanced = at + 1 == tokens.size();
                break;
            }
            continue;
        }
        const bool opens = at + 1 < tokens.size() && tokens[at + 1].kind == Token::Open;
        if (!opens)
            continue;
        if (is(t, "TrainCfg")) {
            ++at; // into the TrainCfg block: its name, then its statements
            ++depth;
            if (at + 1 < tokens.size() && tokens[at + 1].kind != Token::Open && tokens[at + 1].kind != Token::Close) {
                found.trainCfg = tokens[at + 1].text;
                ++at;
            }
            continue;
        }
        if (is(t, "Engine") || is(t, "Wagon")) {
            ConsistUnitStatements unit;
            unit.engine = is(t, "Engine");
            qsizetype inside = at + 2;
            int blockDepth = 1;
            while (inside < tokens.size() && blockDepth > 0) {
                const Token& u = tokens[inside];
                if (u.kind == Token::Close) {
                    --blockDepth;
                    ++inside;
                    continue;
                }
                const bool statement = inside + 1 < tokens.size() && tokens[inside + 1].kind == Token::Open;
                if (!statement) {
                    blockDepth += u.kind == Token::Open ? 1 : 0;
                    ++inside;
                    continue;
                }
                qsizetype from = inside + 1;
                const QStringList values = valuesOf(tokens, from);
                if (is(u, "UiD"))
                    unit.uid = values.value(0);
                else if (is(u, "Flip"))
                    unit.flipped = true;
                else if (is(u, "EngineData") || is(u, "WagonData")) {
                    unit.name = values.value(0);
                    unit.folder = values.value(1);
                }
                inside = from;
            }
            found.units.append(unit);
            at = inside - 1;
            continue;
        }
        qsizetype from = at + 1;
        const QStringList values = valuesOf(tokens, from);
        // Keywords in any letter case; comments are no part of the consist.
        if (!is(t, "NextWagonUID") && !is(t, "Comment"))
            found.header << t.text.toUpper() + u'=' + values.join(u' ');
        at = from - 1;
    }
    return found;
}

// Every piece of text after the first line with its line ends made blanks: one line.
inline QString allOnOneLine(const QString& text)
{
    const qsizetype first = text.indexOf("\r\n") + 2;
    QString rest = text.mid(first);
    rest.replace(QRegularExpression("\r\n\t*"), " ");
    return text.left(first) + rest;
}

// The forms MSTS reads as the same consist, each an edit of the written form.
struct ConsistForm {
    const char* what;
    QString (*edit)(const QString& text);
    bool fullEditionReads = true; // the full edition's first-line test passes it
};

inline const ConsistForm kConsistForms[] = {
    {"a block's \")\" on its last statement's line", [](const QString& t) { return QString(t).replace("\r\n\t\t)", " )"); }},
    {"a unit block on one line",
     [](const QString& t) { return QString(t).replace("\r\n\t\t\t", " ").replace("\r\n\t\t)", " )"); }},
    {"everything after the first line on one line", allOnOneLine},
    {"a statement on the block's opening line",
     [](const QString& t) { return QString(t).replace("Engine (\r\n\t\t\t", "Engine ( ").replace("Wagon (\r\n\t\t\t", "Wagon ( "); }},
    {"keywords in other letter cases",
     [](const QString& t) {
         return QString(t).replace("EngineData", "ENGINEDATA").replace("WagonData", "wagondata").replace("UiD", "UID")
             .replace("Flip", "FLIP").replace("Engine (", "ENGINE (").replace("Wagon (", "wagon (")
             .replace("TrainCfg", "TRAINCFG").replace("Name (", "NAME (").replace("Serial", "serial")
             .replace("MaxVelocity", "MAXVELOCITY").replace("Durability", "durability");
     }},
    {"Flip()", [](const QString& t) { return QString(t).replace("Flip ( )", "Flip()"); }},
    {"flip ( )", [](const QString& t) { return QString(t).replace("Flip ( )", "flip ( )"); }},
    {"a Flip over two lines", [](const QString& t) { return QString(t).replace("Flip ( )", "Flip (\r\n\t\t\t)"); }},
    {"statements spread over two lines",
     [](const QString& t) {
         return QString(t).replace("UiD ( ", "UiD (\r\n\t\t\t\t").replace("Data ( ", "Data (\r\n\t\t\t\t")
             .replace("\" )", "\"\r\n\t\t\t)").replace("MaxVelocity ( ", "MaxVelocity (\r\n\t\t\t")
             .replace("Durability ( ", "Durability\r\n(\r\n");
     }},
    {"keywords against their brackets",
     [](const QString& t) { return QString(t).replace(" ( ", "( ").replace(" (\r\n", "(\r\n"); }},
    {"four comments before MaxVelocity",
     [](const QString& t) {
         return QString(t).replace("\t\tSerial", QString("\t\tComment ( \"a note\" )\r\n").repeated(4) + "\t\tSerial");
     }},
    {"LF line ends", [](const QString& t) { return QString(t).replace("\r\n", "\n"); }, false},
};

