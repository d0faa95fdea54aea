#include "dialogs/chords/GuchPicker.h"

#include "app/MainThreadRequests.h"
#include "dialogs/chords/GuchMainDlg.h"

namespace {

// The dialog for a symbol: the last chord used with the symbol's record and preferences. It is set up
// when the dialog opens, on the main thread, which alone touches the last chord used.
class PickerDlg : public CGuchMainDlg
{
public:
    PickerDlg(const CGuitarChordChunk& symbol, const CGuchLibrary& library)
        : CGuchMainDlg(nullptr, const_cast<IPropertiesOwner*>(symbol.GetPreferences())), m_symbol(symbol)
    {
        GetLibrary() = library;
    }

protected:
    BOOL OnInitDialog() override
    {
        // The editor opens on an existing symbol.
        ClearLastChordMarker();
        CGuitarChordChunk& start = GetChord();
        start.Assign(LastChordUsed());
        start.SetPreferencesOwner(m_symbol.GetPreferences());
        start.SetChord(m_symbol.GetChord());
        return CGuchMainDlg::OnInitDialog();
    }

private:
    const CGuitarChordChunk& m_symbol;
};

} // namespace

void InstallChordLibraryPicker(vl::MainThreadRequests* requests)
{
    CGuitarChordChunk::SetLibraryDialogRunner(
        [requests](CGuitarChordChunk& chord, const CGuchLibrary& library) {
            PickerDlg dialog(chord, library);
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
