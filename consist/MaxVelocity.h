#pragma once

#include <QString>
#include <array>

// The maximum-velocity calculator (frmMaxVelocity) without its window: the seven
// boxes as texts, which top and bottom speed box was typed in last, and the
// conversions and results of "Calculate".
class MaxVelocity {
public:
    // Text1..Text7; index 0 unused so the names line up.
    enum Box { Text1 = 1, Text2, Text3, Text4, Text5, Text6, Text7 };

    // Opening: Text3 "75"; Text6/Text7 from the MaxVelocity value of the consist
    // being edited (split at its first blank; both empty when it has none).
    void open(const QString& maxVelocityBox);

    QString text(Box box) const { return m_text[box]; }
    // Text set from code or by the user; a change of Text5 marks it as the bottom
    // speed typed in last.
    void setText(Box box, const QString& text);

    // A key pressed in a box: Text1, Text2 and Text4 become the box typed in last,
    // whether or not the key is then refused. true when the key may go into the box.
    bool keyPressed(Box box, int keyCode);
    // The filter of every box: Backspace, "." and "/" and the digits pass.
    static bool keyAllowed(int keyCode);

    // false (nothing changed) when the efficiency factor is not above 0; the window
    // then shows efficiencyMessage().
    bool calculate();
    static QString efficiencyMessage();

    // "&Use values": the two result boxes joined by one blank. false when either box
    // is empty: a MaxVelocity line needs both values.
    bool resultValue(QString& value) const;

    QString maxSpeedSource() const { return m_maxSpeedSource; }
    QString minSpeedSource() const { return m_minSpeedSource; }

    // Keeps four decimals and drops the rest (the constant is 0.0005, not 0.5).
    static float round4(float x);
    // A single-precision value as the boxes show it: at most seven significant
    // digits, a point, a zero before the point below 1, no trailing zeros.
    static QString singleText(float x);

private:
    double number(Box box) const;
    void convert(Box from, Box to, double factor, QString& source);

    std::array<QString, 8> m_text;
    QString m_maxSpeedSource;
    QString m_minSpeedSource;
};
