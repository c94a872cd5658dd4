#pragma once

#include "common/MstsText.h"

// A text form's name for test traces and for the folders tests lay out per form.
inline const char* mstsTextFormName(MstsTextForm form)
{
    switch (form) {
    case MstsTextForm::Ansi:
        return "8-bit";
    case MstsTextForm::Utf8:
        return "UTF-8";
    case MstsTextForm::Utf8Marked:
        return "UTF-8 with its mark";
    case MstsTextForm::Utf16Le:
        return "UTF-16LE";
    case MstsTextForm::Utf16Be:
        return "UTF-16BE";
    }
    return "";
}
