#include "light/LightHelpPage.h"

#include "light/UiStringTable.h"

namespace LightHelpPage {

namespace {

// A command or tool tip as the window shows it.
QString shown(int textId)
{
    return QStringLiteral("<b>") + light::text(textId).toHtmlEscaped() + QStringLiteral("</b>");
}

// "Menu - item" as the menu bar shows it.
QString menuItem(int menuId, int itemId)
{
    return QStringLiteral("<b>") + light::text(menuId).toHtmlEscaped() + QStringLiteral(" - ")
           + light::text(itemId).toHtmlEscaped() + QStringLiteral("</b>");
}

// The markers of the page below, each with its text from the table.
QString fill(QString page)
{
    struct Site {
        const char* marker;
        QString text;
    };
    const Site sites[] = {
        {"{load}", menuItem(502, 503)},
        {"{save}", menuItem(502, 504)},
        {"{new}", menuItem(502, 505)},
        {"{exit}", menuItem(502, 506)},
        {"{renumber}", menuItem(507, 508)},
        {"{addSeveral}", menuItem(507, 509)},
        {"{insert}", menuItem(507, 510)},
        {"{delete}", menuItem(507, 511)},
        {"{preview}", menuItem(512, 513)},
        {"{view3d}", menuItem(512, 514)},
        {"{picture}", menuItem(512, 515)},
        {"{selectType}", menuItem(512, 516)},
        {"{showLoc}", shown(517)},
        {"{showWag}", shown(518)},
        {"{steam}", shown(519)},
        {"{diesel}", shown(520)},
        {"{electric}", shown(521)},
        {"{aiEngines}", shown(773)},
        {"{allEngines}", shown(522)},
        {"{freight}", shown(523)},
        {"{carriages}", shown(524)},
        {"{tenders}", shown(525)},
        {"{allWagons}", shown(526)},
        {"{options}", shown(527)},
        {"{mstsPath}", menuItem(527, 528)},
        {"{editor}", menuItem(527, 529)},
        {"{viewer}", menuItem(527, 530)},
        {"{screenshots}", menuItem(527, 531)},
        {"{alwaysPicture}", menuItem(527, 532)},
        {"{debug}", menuItem(527, 533)},
        {"{languages}", menuItem(527, 736)},
        {"{help}", menuItem(534, 535)},
        {"{about}", menuItem(534, 536)},
        {"{tipExit}", shown(537)},
        {"{tipNew}", shown(538)},
        {"{tipOpen}", shown(539)},
        {"{tipSave}", shown(540)},
        {"{tipFilter}", shown(541)},
        {"{tipReorder}", shown(542)},
        {"{tipPaste}", shown(543)},
        {"{tipDelete}", shown(544)},
        {"{tipMultiple}", shown(545)},
        {"{tipRandom}", shown(546)},
        {"{tip3d}", shown(547)},
        {"{previewButton}", shown(560)},
        {"{refreshEngines}", shown(550)},
        {"{refreshWagons}", shown(551)},
        {"{fileName}", shown(562)},
        {"{description}", shown(563)},
        {"{startOfConsist}", shown(552)},
        {"{backwards}", shown(553)},
        {"{shiftLeft}", shown(554)},
        {"{shiftRight}", shown(555)},
        {"{forward}", shown(556)},
        {"{endOfConsist}", shown(557)},
        {"{clickToSee}", light::text(751).toHtmlEscaped()},
        {"{noSuchUnit}", light::text(571).toHtmlEscaped()},
        {"{saveChanges}", light::text(570).toHtmlEscaped()},
        {"{startErrors}", light::text(549).toHtmlEscaped()},
    };
    for (const Site& site : sites)
        page.replace(QLatin1String(site.marker), site.text);
    return page;
}

// The words around the commands stay English; the commands are the run's own.
const char kPage[] = R"(<!DOCTYPE html>
<html lang="en">
<head><meta charset="utf-8"><title>Vantorel Light help</title></head>
<body>
<h1>Vantorel Light</h1>
<p>Vantorel Light builds consists for Microsoft Train Simulator from the engines and wagons
installed in its <code>TRAINS\TRAINSET</code> folder and saves them in
<code>TRAINS\CONSISTS</code>. The commands are named here as its menus and tool tips show
them.</p>
<p>Contents: <a href="#first-start">First start</a> -
<a href="#building">Building a consist</a> -
<a href="#strip">Clicks on the strip</a> -
<a href="#menus">Menus</a> -
<a href="#toolbar">Toolbar and buttons</a> -
<a href="#pictures">Unit pictures</a> -
<a href="#paths">Paths in this help</a></p>

<h2 id="first-start">First start</h2>
<p>Choose the Train Simulator folder (the folder that holds <code>TRAINS</code> and
<code>SOUND</code>), then the text editor. A 3D shape viewer and the folder where it saves
its screenshots are chosen only in the {options} menu. If start-up found unit files it
could not read and you saved the list of them, a button appears beside the lists:
"{startErrors}"</p>

<h2 id="building">Building a consist</h2>
<p>Double-click an engine or a wagon in the lists to add it to the consist: it goes in front
of the unit selected on the page shown, or into the first free place. Type a file name into
{fileName} and a description into {description} and choose {save}; the consist is written
into <code>TRAINS\CONSISTS</code>. Before a consist with changes is replaced you are
asked "{saveChanges}" The Delete key in a list sends the selected unit's files to the
trash, after asking, and offers to list the consists that use the unit.</p>

<h2 id="strip">Clicks on the strip</h2>
<ul>
<li><b>Click</b> a unit: it becomes the selected unit of the page; units added from the
lists go in front of it.</li>
<li><b>Ctrl+click</b> units, on any page: each is added to the units to paste, and a second
Ctrl+click on a unit takes it out again. The first Ctrl+click after any other click starts a
new choice. {insert} (toolbar: {tipPaste}) appends the chosen units at the end of the
consist; pasting again appends them once more.</li>
<li><b>Shift+click</b> a unit: it is marked for deletion. No click takes the mark away;
{delete} (toolbar: {tipDelete}) removes every marked unit.</li>
<li><b>Right-click</b> a unit: it is turned round, or back again.</li>
<li><b>Double-click</b> a unit: it is taken out of the consist and leaves a free place.</li>
<li><b>Click the name</b> under a picture ({clickToSee}): the unit's picture and
description. A unit of a loaded consist that is not installed answers "{noSuchUnit}"; it
must be removed before the consist can be saved.</li>
</ul>
<p>The buttons under the strip: {startOfConsist}, {backwards}, {shiftLeft}, {shiftRight},
{forward}, {endOfConsist}.</p>

<h2 id="menus">Menus</h2>
<ul>
<li>{load}, {save}, {new}, {exit} (Ctrl+X). The last consists opened are listed at the foot
of the menu.</li>
<li>{renumber}: numbers all units in sequence. {addSeveral}: adds a number of the wagon
selected in the wagon list. {insert} and {delete}: see the strip clicks above.</li>
<li>{preview}: the strip's page in a window of its own. {view3d}: the selected
unit in the 3D shape viewer. {picture}: the selected unit's picture and description.
{selectType}: which engines ({showLoc}: {steam}, {diesel}, {electric}, {aiEngines},
{allEngines}) and wagons ({showWag}: {freight}, {carriages}, {tenders}, {allWagons}) the
lists show; the toolbar's {tipFilter} offers the same choice.</li>
<li>{mstsPath}, {editor}, {viewer}, {screenshots}: the folders and programs Vantorel Light
uses. {alwaysPicture}: the picture window opens with the program.
{debug}: from the next start, the reading of every unit file is shown step by step.
{languages}: the language of the program, from its next start.</li>
<li>{help}: this page. {about}: the version and the credits.</li>
</ul>

<h2 id="toolbar">Toolbar and buttons</h2>
<p>{tipExit}, {tipNew}, {tipOpen}, {tipSave}, {tipFilter}, {tipReorder}, {tipPaste},
{tipDelete}, {tipMultiple}, {tipRandom}, {tip3d}. {previewButton} opens and closes the
preview; the buttons beside the lists: {refreshEngines}, {refreshWagons}.</p>

<h2 id="pictures">Unit pictures</h2>
<p>Select a unit in a list and choose {view3d}. Take a screenshot in the shape viewer:
Vantorel Light stores it beside the unit file as its picture and closes the viewer.</p>

<h2 id="paths">Paths in this help</h2>
<p>Paths are written here as this system writes them. On Windows, and inside MSTS files,
the same paths are written with backslashes, for example
<samp>TRAINS\TRAINSET</samp>.</p>
</body>
</html>
)";

} // namespace

HelpFile::HelpPage page()
{
    return {QStringLiteral("Vantorel Light help.html"), HelpFile::withNativePaths(fill(QString::fromUtf8(kPage)))};
}

} // namespace LightHelpPage
