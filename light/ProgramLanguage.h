#pragma once

#include <QString>
#include <QStringList>

// The language of a run: the text table's block and Qt's own texts (the standard
// buttons of message boxes and other dialogs) in the same language.
namespace ProgramLanguage {

// Qt's catalogues for a block offset, in the order they are tried; empty for English
// and for an offset that is not a block's.
QStringList qtCatalogues(int blockOffset);

// The folder Qt's catalogues are read from.
QString qtCatalogueFolder();

// Fixes the table's language for the run and puts Qt's own texts into the same
// language (0 puts them back to English). False when no catalogue of Qt's could be
// loaded for a language other than English: its buttons then stay English.
bool startIn(int blockOffset);

// The catalogue in use; empty while Qt's texts are English.
QString qtCatalogueInUse();

} // namespace ProgramLanguage
