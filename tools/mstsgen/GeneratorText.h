#pragma once

// Internal pieces shared by the unit-file writer and the installation generator.

#include <QString>
#include <QStringView>
#include <QVector>

namespace mstsgen {

// splitmix64: small, fast and the same on every platform, so a seed always gives the
// same installation.
class Rng {
public:
    explicit Rng(quint64 seed) : m_state(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}
    quint64 next()
    {
        m_state += 0x9E3779B97F4A7C15ull;
        quint64 z = m_state;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // lo..hi inclusive
    int range(int lo, int hi) { return lo + int(next() % quint64(hi - lo + 1)); }
    bool chance(int percent) { return range(0, 99) < percent; }
    template <typename T> const T& pick(const QVector<T>& items) { return items[range(0, int(items.size()) - 1)]; }

private:
    quint64 m_state;
};

quint64 textSeed(QStringView text);

// Tab-indented CR LF text, appended in place.
class TextOut {
public:
    explicit TextOut(qsizetype reserve = 4096) { m_text.reserve(reserve); }
    void line(int depth, QStringView text)
    {
        for (int i = 0; i < depth; ++i)
            m_text.append(QLatin1Char('\t'));
        m_text.append(text);
        m_text.append(QLatin1String("\r\n"));
    }
    void line(int depth, QLatin1StringView text)
    {
        for (int i = 0; i < depth; ++i)
            m_text.append(QLatin1Char('\t'));
        m_text.append(text);
        m_text.append(QLatin1String("\r\n"));
    }
    void blank() { m_text.append(QLatin1String("\r\n")); }
    void raw(QStringView text) { m_text.append(text); }
    void raw(QLatin1StringView text) { m_text.append(text); }
    QString& text() { return m_text; }
    qsizetype size() const { return m_text.size(); }

private:
    QString m_text;
};

// Decimal text of value / 10^decimals, e.g. fixed(1234, 2) = "12.34".
QString fixed(qint64 value, int decimals);

// Blocks of plausible parameters used to bring unit files to a realistic size. The
// words in them stay clear of every keyword the program searches for, so padding
// never changes what a unit file reads as.
class FillerPool {
public:
    explicit FillerPool(quint64 seed);
    // Blocks that may stand in the Wagon section (indented one tab).
    const QVector<QString>& wagonBlocks() const { return m_wagon; }
    // Blocks that may stand in the Engine section (indented one tab).
    const QVector<QString>& engineBlocks() const { return m_engine; }

    static const FillerPool& standard();

private:
    QVector<QString> m_wagon;
    QVector<QString> m_engine;
};

// Appends whole blocks until at least chars characters were added.
void appendFiller(QString& text, const QVector<QString>& blocks, qsizetype chars, Rng& rng);

} // namespace mstsgen
