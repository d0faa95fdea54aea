#pragma once
// CMappedBitmapButton: an owner-drawn push button that shows pictures of the program's resources, one
// each for normal, pressed, focused and disabled (a missing one is skipped: the normal one is shown).
// The pictures' greys, black and white are mapped to the system's button colours. A latched button
// (the chosen tool of a group) is drawn pressed.

#include "platform/dlg/Button.h"

#include <QImage>

#include <array>

class CMappedBitmapButton : public CButton
{
    DECLARE_DYNAMIC(CMappedBitmapButton)
public:
    CMappedBitmapButton() = default;
    ~CMappedBitmapButton() override;

    // Resource ids of the pictures; 0 or a missing file skips one. False without a normal picture.
    BOOL LoadBitmaps(UINT normal, UINT pressed = 0, UINT focused = 0, UINT disabled = 0);
    void SetLatched(bool latched);
    bool IsLatched() const { return m_latched; }
    void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;

    // Light grey to the button face, dark grey to its shadow, white to its highlight, black to its text.
    static QImage MapColours(const QImage& picture);

private:
    enum { kNormal, kPressed, kFocused, kDisabled };
    std::array<QImage, 4> m_pictures;
    bool m_latched = false;
};
