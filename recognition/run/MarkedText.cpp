/*
 * Strips or blanks the marks according to mode; any mode other than 0 and 1 returns the text
 * unchanged.
 */
#include "recognition/run/MarkedText.h"

CString NormalizeMarkedText(const CString& text, int mode)
{
    CString result = text;
    if (mode == 0) {
        for (const char* mark : {"~", "@", "^", "*"})
            result.Replace(mark, "");
        return result;
    }
    if (mode == 1) {
        for (const char* mark : {"~", "@", "^"})
            result.Replace(mark, "*");
        // "~@^" is "***" by now and ends as one blank.
        result.Replace("***", "*");
        result.Replace("**", "*");
        result.Replace("*", " ");
    }
    return result;
}
