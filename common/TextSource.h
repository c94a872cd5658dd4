#pragma once

#include <QString>
#include <QStringView>
#include <initializer_list>

// Where the windows both editions share take their texts from. Each text site names
// the text's number in the light edition's table and gives the full edition's own
// wording; the full edition shows that wording, the light edition the table's text in
// its chosen language. Texts only the full edition has stay plain literals.
class TextSource {
public:
    virtual ~TextSource() = default;
    virtual QString text(int textId, QStringView fullEditionText) const = 0;
};

// The installed source's text; the full edition's wording while none is installed.
QString uiText(int textId, QStringView fullEditionText);
void setTextSource(const TextSource* source); // not owned; nullptr: the full edition's texts
// True while a numbered table answers (the light edition).
bool textsFromTable();

// A message of several lines, each a numbered text in the light edition.
QString uiTextLines(std::initializer_list<int> textIds, QStringView fullEditionText);
