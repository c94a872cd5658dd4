#pragma once

#include <QString>

// A unit reference as it stands between the brackets of "WagonData ( ... )", and the
// name and folder every reader of a reference must find in it.
struct TabbedReference {
    const char16_t* inBrackets;
    const char16_t* name;
    const char16_t* folder;
};

// References with tabs between and around their values, alone or mixed with blanks, as
// MSTS reads them. One blank or tab stands before the name, as the readers' rules ask;
// the folder of a quoted name with a tab inside holds a blank, so both quoted forms are
// met.
inline constexpr TabbedReference kTabbedReferences[] = {
    {u" tab1\tFOLDER ", u"tab1", u"FOLDER"},
    {u"\ttab2 FOLDER\t", u"tab2", u"FOLDER"},
    {u"\ttab3\tFOLDER\t", u"tab3", u"FOLDER"},
    {u" tab4 \t FOLDER ", u"tab4", u"FOLDER"},
    {u"\t\"tab5\"\tFOLDER ", u"tab5", u"FOLDER"},
    {u" tab6\t\"FOLDER\"\t", u"tab6", u"FOLDER"},
    {u"\t\"tab7\" \t\"FOLDER\"\t ", u"tab7", u"FOLDER"},
    {u"\t\"tab\t8\"\t\"Tab Folder\"\t", u"tab\t8", u"Tab Folder"},
};

// The reference line of a consist or an activity: the keyword, a blank, then the
// reference in its brackets.
inline QString tabbedReferenceLine(const QString& indent, const TabbedReference& r, bool engine = false)
{
    return indent + (engine ? QStringLiteral("EngineData (") : QStringLiteral("WagonData (")) +
           QString::fromUtf16(r.inBrackets) + u')';
}
