/*
 * Holds the fixed English texts of the default-editor, shape-viewer, text-editor, 3D-viewer and
 * screenshot-folder set-up windows as compile-time string views, plus the value of viewerPath that
 * stands for no viewer. Several refusal texts are also passed to uiText together with a number, as
 * the text to use for that number.
 */
#pragma once

#include <QStringView>

// The own texts of the outside-program set-up windows, in one place.
namespace OutsideSetupTexts {

inline constexpr QStringView kDefeditorCaption = u"Default Editor";
inline constexpr QStringView kDefeditorNote =
    u"To use wordpad,check the wordpad box,else check other. If your OS is installed on a "
    u"drive other than C: choose other and point to the proper folder.";
inline constexpr QStringView kWordpad = u"Wordpad";
inline constexpr QStringView kOther = u"Other";
// Shown by chooseWordpad when defaultWordpadPath gives no existing file; nothing is stored then
// and the window lets the user pick an editor.
inline constexpr QStringView kNoStandInEditor =
    u"No text editor was found to stand in for Wordpad.\nPlease choose the text editor program yourself.";

inline constexpr QStringView kSfvCaption = u"SFV";
inline constexpr QStringView kSfvQuestion = u"Do you have or want to use the Shape Viewer Program?";
inline constexpr QStringView kYes = u"Yes";
inline constexpr QStringView kNo = u"No";

inline constexpr QStringView kEditorCaption = u"Editor path";
inline constexpr QStringView kEditorHeading = u"Please select the text editor program to edit files";
inline constexpr QStringView kEditorNote =
    u"The text editor program must allow to save files in Unicode format.    (i.e. Wordpad.exe).";

inline constexpr QStringView kViewerCaption = u"3D viewer path";
inline constexpr QStringView kViewerHeading = u"Please select the program to display 3D models";

inline constexpr QStringView kScreenshotsCaption = u"Path for screenshots";
inline constexpr QStringView kScreenshotsHeading =
    u"Please select the path to save the pictures taken by your 3d viewer program";
// Cancel is handled by cancelScreenshots, which stores the viewer's folder only in the full
// edition and only when a viewer path is set.
inline constexpr QStringView kScreenshotsNote =
    u"If you press \"Cancel\" then the folder for screenshots will be the same as the one "
    u"where the 3D viewer is installed.";

// The ampersand marks the letter Qt underlines and uses as the button's Alt shortcut.
inline constexpr QStringView kSet = u"&Set";
inline constexpr QStringView kCancel = u"&Cancel";

// Used as the first line of each refusal; refuse joins it and the example below with a newline
// into one critical message.
inline constexpr QStringView kInvalid = u"Invalid file or folder!";
inline constexpr QStringView kEditorExample =
    u"You must enter a valid path i.e. \"C:\\Program Files\\Accessories\\Wordpad.exe\".";
// Also serves as the second line of the screenshot-folder refusal, passed with number 733.
inline constexpr QStringView kViewerExample =
    u"You must enter a valid path i.e. \"C:\\Program Files\\Your 3D viewer path\\3D viewer program\".";
// Shown when a viewer path lacks ".EXE" on Windows, or names a file without execute permission
// elsewhere.
inline constexpr QStringView kNotExecutable = u"You must also choose the executable file!";
inline constexpr QStringView kNotExecutableHint =
    u"Please click on the bottom box and choose the program file.";

// The value of viewerPath that means "no viewer".
inline constexpr QStringView kNoViewer = u"NO";

} // namespace OutsideSetupTexts
