#pragma once

// Where the light program's consist editor behaves differently from the full one.
// Defaults are the full program's; light() gives the light program's set.
struct ConsistEditorOptions {
    // The strip does all its mouse work in the press (no click step); only Ctrl+left
    // fills the selection buffer.
    bool pressOnlyStrip = false;
    // Totals and their derived captions with a point as decimal separator, whatever
    // the user's number format.
    bool pointTotals = false;
    // Paste and delete run whatever the selection flag says, without a message, and
    // delete leaves its gaps without asking.
    bool unguardedPasteDelete = false;
    // The writer's TrainCfg line carries the name the last load read (when there was
    // one) instead of the file-name box.
    bool keepLoadedTrainCfg = false;
    // Closing a gap at slot 0 warns when the new first unit cannot be driven.
    bool driveableWarningOnShift = true;
    // Gaps closed before saving are reported.
    bool reportClosedGaps = true;
    // The loader refuses a file whose first line is not the Unicode header line; without
    // the test it reads any file as it comes, its header from line 1 on.
    bool unicodeFirstLineTest = true;

    static ConsistEditorOptions light()
    {
        ConsistEditorOptions options;
        options.pressOnlyStrip = true;
        options.pointTotals = true;
        options.unguardedPasteDelete = true;
        options.keepLoadedTrainCfg = true;
        options.driveableWarningOnShift = false;
        options.reportClosedGaps = false;
        options.unicodeFirstLineTest = false;
        return options;
    }
};
