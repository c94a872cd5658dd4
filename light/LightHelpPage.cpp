/*
 * Produces the help page as HTML: a fixed English page with brace markers where commands, tool
 * tips, messages and key names belong, filled with the texts this run shows. shown and menuItem
 * format a table text in bold, the one as it stands and the other as menu name, dash and item.
 * fill pairs every marker with such a text and replaces it throughout the page, and page hands the
 * filled HTML with its file name to HelpFile. The table texts and key names are read on each call
 * of page, so the help follows the language and keys of the run.
 */
#include "light/LightHelpPage.h"

#include "light/UiStringTable.h"

namespace LightHelpPage {

namespace {

// A command or tool tip as the window shows it.
QString shown(int textId)
{
    // The table text is escaped before it is wrapped in bold, so characters such as < or & in a
    // translation show as text and cannot break the page's markup.
    return QStringLiteral("<b>") + light::text(textId).toHtmlEscaped() + QStringLiteral("</b>");
}

// "Menu - item" as the menu bar shows it.
QString menuItem(int menuId, int itemId)
{
    // Both parts are escaped on their own and joined with a spaced dash inside one bold run: menu
    // 502 with item 503 reads as the menu text, " - ", then the item text.
    return QStringLiteral("<b>") + light::text(menuId).toHtmlEscaped() + QStringLiteral(" - ")
           + light::text(itemId).toHtmlEscaped() + QStringLiteral("</b>");
}

// The markers of the page below, each with its text from the table or its key name.
QString fill(QString page, const KeyNames& keys)
{
    // One marker and the HTML that replaces it.
    struct Site {
        // The marker exactly as it appears in the page, braces included; it is plain ASCII and
        // matched as Latin-1.
        const char* marker;
        // Ready HTML: always escaped, and bold for commands and tool tips.
        QString text;
    };
    // Every replacement is built up front on each call, before any marker is replaced; message
    // texts stay without bold, and key names come from the caller's KeyNames. Each marker includes
    // its braces, so {delete} cannot match inside {deleteKey}, nor {tipSave} inside another tip.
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
        {"{refresh}", shown(750)},
        {"{installedUnits}", shown(561)},
        {"{exitKeys}", keys.exit.toHtmlEscaped()},
        {"{ctrl}", keys.ctrl.toHtmlEscaped()},
        {"{shift}", keys.shift.toHtmlEscaped()},
        {"{deleteKey}", keys.del.toHtmlEscaped()},
    };
    // QString::replace changes every occurrence of a marker, so a command named in several
    // sections is filled everywhere; a marker without an entry here stays in the page as written,
    // braces and all.
    for (const Site& site : sites)
        page.replace(QLatin1String(site.marker), site.text);
    // The copy taken by value is what changes; the page is decoded again from kPage on each call,
    // so earlier fills never carry over.
    return page;
}

// The words around the commands stay English; the commands and keys are the run's own.
const char kPage[] = R"(<!DOCTYPE html>
<html lang="en">
<head><meta charset="utf-8"><title>Vantorel Light help</title></head>
<body>
<h1>Vantorel Light</h1>
<p>Vantorel Light builds consists for Microsoft Train Simulator from the engines and wagons
installed in the <code>TRAINS\TRAINSET</code> folder of Train Simulator and saves them in its
<code>TRAINS\CONSISTS</code> folder. The commands are named here as the menus and tool tips
show them.</p>
<p>Contents: <a href="#first-start">First start</a> -
<a href="#building">Building a consist</a> -
<a href="#strip">Clicks on the strip</a> -
<a href="#menus">Menus</a> -
<a href="#toolbar">Toolbar and buttons</a> -
<a href="#pictures">Unit pictures</a> -
<a href="#paths">Paths in this help</a></p>

<h2 id="first-start">First start</h2>
<p>Choose the Train Simulator folder (the folder that holds <code>TRAINS\TRAINSET</code>), then
the text editor. A 3D shape viewer and the folder where it saves its screenshots are chosen
only in the {options} menu.</p>
<p>When start-up meets problems in the unit files it reads (a file not in the form MSTS writes,
a line it cannot find or read, a unit it could not add to its list), it offers to save a list of
them as the report <code>Reports\StartErrors.txt</code>. When you let it, a button with a yellow
warning sign and the tool tip "{startErrors}" appears on the toolbar, right of {previewButton}. A
click on the button opens the report in the text editor. A right-click asks whether to send the
report to the trash, and then hides the button, whatever the answer.</p>

<h2 id="building">Building a consist</h2>
<p>Double-click an engine or a wagon in the lists to add it to the consist. It goes into the
first free place of the consist; when a unit is selected on the page shown, a free place is
opened in front of that unit first. Type a file name into {fileName} and a description into
{description} and choose {save}; the consist is written into <code>TRAINS\CONSISTS</code>, with
the free places between its units closed. Before a consist with changes is replaced or
emptied, the question "{saveChanges}" offers to save it first.</p>
<p>A right-click in a list shows the selected unit in the picture window. The <b>{deleteKey}</b> key
in a list asks whether to delete the selected unit. Yes sends the unit's whole folder to the
trash, with every other unit kept in that folder, and reads that list again from the disk,
which empties the consist; then you are offered a list of the consists that use the deleted
unit, and the picture window opens. No offers that list without deleting anything.</p>

<h2 id="strip">Clicks on the strip</h2>
<ul>
<li><b>Click</b> a unit: it becomes the selected unit of the page, and no other unit of the
page stays selected; adding a unit from the lists then opens a free place in front of it.</li>
<li><b>{ctrl}+click</b> units, on any page: each is added to the units to paste, and a second
{ctrl}+click on a unit takes it out again. The first {ctrl}+click after a plain click, a
right-click, a paste or a delete starts a new choice; {shift}+clicks keep the choice going.
{insert} (toolbar: {tipPaste}) puts copies of the chosen units into the free places of the
consist from its first free place on, so at its end when it has no free places between units;
pasting again puts them in once more.</li>
<li><b>{shift}+click</b> a unit: it is marked for deletion. No click takes the mark away;
{delete} (toolbar: {tipDelete}) removes every marked unit, on every page, leaves their places
free and empties the choice of units to paste.</li>
<li><b>Right-click</b> a unit: it is turned round, or back again.</li>
<li><b>Double-click</b> a unit: it is taken out of the consist and leaves a free place.</li>
<li><b>Click the name</b> under a picture ({clickToSee}): this selects the unit's line in its list,
when the list's type filter shows the unit, and when the picture window is open it shows the
unit of the line then selected. A unit of a loaded consist that is not installed answers
"{noSuchUnit}"; it must be removed before the consist can be saved.</li>
</ul>
<p>The buttons under the strip: {startOfConsist} shows the first page, {endOfConsist} the page
that holds the place after the last unit, {backwards} and {forward} the page before and the page
after; {shiftLeft} and {shiftRight} make the first gap of the consist (free places followed by a
unit) one place shorter or longer.</p>

<h2 id="menus">Menus</h2>
<ul>
<li>{load}, {save}, {new}, {exit} ({exitKeys}). Consists opened in this run are listed at the
foot of the menu, up to four.</li>
<li>{renumber}: numbers all units in sequence. {addSeveral}: adds a number of the wagon
selected in the wagon list. {insert} and {delete}: see the strip clicks above.</li>
<li>{preview}: the pictures of the units of the strip's page in a window of its own. {view3d}:
the unit selected in a list, in the 3D shape viewer. {picture}: the picture window for the unit
selected in a list. {selectType}: which engines ({showLoc}: {steam}, {diesel}, {electric},
{aiEngines}, {allEngines}) and wagons ({showWag}: {freight}, {carriages}, {tenders},
{allWagons}) the lists show; the toolbar's {tipFilter} offers the same choice.</li>
<li>{mstsPath}, {editor}, {viewer}, {screenshots}: the folders and programs Vantorel Light
uses. {alwaysPicture}: the picture window opens with the program. {debug}: the reading of every unit
file is shown step by step; the choice counts from the next start, or from the next change of the
folder with {mstsPath}, whichever comes first. {languages}: the language of the program, from its
next start.</li>
<li>{help}: this page. {about}: the version and the credits.</li>
</ul>

<h2 id="toolbar">Toolbar and buttons</h2>
<p>{tipExit}, {tipNew}, {tipOpen}, {tipSave}, {tipFilter}, {tipReorder}, {tipPaste},
{tipDelete}, {tipMultiple}, {tipRandom}, {tip3d}. {previewButton} opens and closes the
preview, and the picture at the right end of the toolbar shows {about}. The two {refresh}
buttons in the {installedUnits} box, {refreshEngines} and {refreshWagons}, read their list
again from the disk; that empties the consist.</p>

<h2 id="pictures">Unit pictures</h2>
<p>The picture window shows the picture that lies beside a unit file under the unit file's
name, with the extension <code>.jpg</code>, <code>.gif</code> or <code>.bmp</code>.</p>
<p>To make one, choose a 3D shape viewer with {viewer} and the folder where it saves its
screenshots with {screenshots}. Select a unit in a list and choose {view3d}; files named
<code>SFCAN*.bmp</code> in the screenshot folder are deleted, and the viewer starts on the
unit's shape. Take a screenshot in the viewer: once a BMP file whose name begins with SFCAN
appears in the screenshot folder, Vantorel Light turns it into a JPEG picture beside the unit
file, named like the unit file with the extension <code>.jpg</code> (an older <code>.jpg</code>
picture of the unit is replaced), deletes the BMP file, puts the picture into the picture window
and closes the viewer. A viewer that saves its
screenshots under other names or as JPEG files gives no picture.</p>

<h2 id="paths">Paths in this help</h2>
<p>Paths are written here as this system writes them. On Windows, and inside MSTS files,
the same paths are written with backslashes, for example
<samp>TRAINS\TRAINSET</samp>.</p>
</body>
</html>
)";

} // namespace

// The page's section ids must match its contents links, and each brace marker in it needs an entry
// in fill's table to be replaced.
HelpFile::HelpPage page(const KeyNames& keys)
{
    // The raw UTF-8 page is decoded, its markers are filled, and only then does the whole text go
    // through HelpFile::withNativePaths, so the paths inside filled texts go through it as well.
    return {QStringLiteral("Vantorel Light help.html"),
            HelpFile::withNativePaths(fill(QString::fromUtf8(kPage), keys))};
}

} // namespace LightHelpPage
