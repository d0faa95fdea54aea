#include "dialogs/chords/GuchPicker.h"

#include "app/MainThreadRequests.h"
#include "dialogs/chords/GuchMainDlg.h"

void InstallChordLibraryPicker(vl::MainThreadRequests* requests)
{
    CGuitarChordChunk::SetLibraryDialogRunner(
        [requests](CGuitarChordChunk& chord, const CGuchLibrary& library) {
            // The editor opens on an existing symbol.
            CGuchMainDlg::ClearLastChordMarker();
            CGuchMainDlg dialog(nullptr, const_cast<IPropertiesOwner*>(chord.GetPreferences()));
            // The last chord used with the symbol's record: its display mode stays the last one's.
            CGuitarChordChunk& start = dialog.GetChord();
            start.Assign(CGuchMainDlg::LastChordUsed());
            start.SetPreferencesOwner(chord.GetPreferences());
            start.SetChord(chord.GetChord());
            dialog.GetLibrary() = library;
            const int result = requests ? requests->runModal(dialog) : static_cast<int>(dialog.DoModal());
            if (result != IDOK)
                return -1;
            chord.SetChord(dialog.GetChord().GetChord());
            chord.SetDisplayMode(dialog.GetChord().GetDisplayMode());
            return dialog.GetIndex();
        });
}

void UninstallChordLibraryPicker()
{
    CGuitarChordChunk::SetLibraryDialogRunner(nullptr);
}
