/*
 * Looks up the font file, tests it against the code table and, when that fails, shows a warning
 * box and returns false.
 */
#include "app/MusicFontCheck.h"

#include "app/StartupIds.h"
#include "platform/dlg/MessageBox.h"
#include "platform/music_font/MusicFont.h"

bool CheckMusicFont()
{
    return CheckMusicFont(vl::MusicFont::locateFontFile());
}

bool CheckMusicFont(const std::string& fontFile)
{
    if (vl::MusicFont::coversCodeTable(fontFile))
        return true;
    AfxMessageBox(IDS_MUSIC_FONT_OUTDATED, MB_OK | MB_ICONEXCLAMATION);
    return false;
}
