#pragma once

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
