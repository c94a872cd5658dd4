/*
 * Sets the run's language: the text table's block offset, and at most one Qt translator for Qt's
 * own texts. The translator sits in a function-local static so that it can be removed again when
 * the language changes. startIn always removes the previous translator first, then tries the
 * offset's catalogues in order and keeps the first one that both loads and installs.
 */
#include "light/ProgramLanguage.h"

#include "light/UiStringTable.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QTranslator>

#include <memory>

namespace ProgramLanguage {

namespace {

// Owns the installed translator, because QCoreApplication keeps only a pointer to it.
struct Installed {
    std::unique_ptr<QTranslator> translator;
    QString catalogue;
};

Installed& installed()
{
    static Installed current;
    return current;
}

void removeInstalled()
{
    Installed& current = installed();
    if (current.translator)
        QCoreApplication::removeTranslator(current.translator.get());
    current.translator.reset();
    current.catalogue.clear();
}

} // namespace

QStringList qtCatalogues(int blockOffset)
{
    switch (blockOffset) {
    // The table's Portuguese is Portugal's (a missing qtbase_pt_PT falls back to
    // qtbase_pt); Qt ships its buttons in Brazil's, which names them alike.
    case 1000: return {QStringLiteral("qtbase_pt_PT"), QStringLiteral("qtbase_pt_BR")};
    case 2000: return {QStringLiteral("qtbase_fr")};
    case 3000: return {QStringLiteral("qtbase_de")};
    case 4000: return {QStringLiteral("qtbase_es")};
    case 5000: return {QStringLiteral("qtbase_it")};
    case 6000: return {QStringLiteral("qtbase_nl")};
    default: return {};
    }
}

QString qtCatalogueFolder()
{
    return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
}

bool startIn(int blockOffset)
{
    setLanguageOffset(blockOffset);
    removeInstalled();
    const QStringList catalogues = qtCatalogues(languageOffset());
    if (catalogues.isEmpty())
        return true;
    // The offset is already set, so the table's texts change even when this returns false.
    if (!QCoreApplication::instance())
        return false; // nothing to translate yet
    for (const QString& name : catalogues) {
        auto translator = std::make_unique<QTranslator>();
        // For block 1000, for example, qtbase_pt_BR is tried only if qtbase_pt_PT does not load.
        if (!translator->load(name, qtCatalogueFolder()))
            continue;
        if (!QCoreApplication::installTranslator(translator.get()))
            return false;
        // The static takes ownership only after a successful install. If the install fails, the
        // translator is destroyed on return.
        installed().translator = std::move(translator);
        installed().catalogue = name;
        return true;
    }
    qWarning("Qt's own texts stay English: none of %s in %s", qPrintable(catalogues.join(QStringLiteral(", "))),
             qPrintable(QDir::toNativeSeparators(qtCatalogueFolder())));
    return false;
}

QString qtCatalogueInUse()
{
    return installed().catalogue;
}

} // namespace ProgramLanguage
