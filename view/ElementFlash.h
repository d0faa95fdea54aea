#pragma once
// The element flashed after an edit: flash word 1 for an inserted element, 2 for a changed one, until the
// view's flash timer fires, the next flash or the flash's end. It is kept by id, because an undo or a
// delete may free the element before the timer fires; an element gone is forgotten. A flashed tablature
// note takes its fret from typed digits.

#include "platform/core/Types.h"

#include <cstdint>

class CChunk;
class CScore;
class CTabulatureNoteChunk;
class CUndoTransaction;
class CVelmora4View;

namespace vl::view {

class ElementFlash
{
public:
    // Program preference: the seconds a flash lasts (0: until the next one).
    static constexpr UINT kPrefSeconds = 70;
    static constexpr UINT_PTR kTimer = 7;

    ElementFlash(CScore* score, CVelmora4View* view) : m_score(score), m_view(view) {}
    // The element still flashed loses its flash; the timer goes.
    ~ElementFlash();
    ElementFlash(const ElementFlash&) = delete;
    ElementFlash& operator=(const ElementFlash&) = delete;

    /// The flash moves to the element (none with null); the view repaints.
    void flash(CChunk* element, bool inserted);
    /// The flashed element loses its flash (a tablature note its fret entry too); the view repaints.
    void end();
    /// The flashed element found again; null, and the flash forgotten, when it is gone.
    CChunk* flashed();
    /// The timer's period in milliseconds, 0 when the flash lasts until the next one.
    UINT period() const { return m_period; }
    /// A digit key types a fret digit into a flashed tablature note, Delete and Backspace take the last
    /// one off, and the note flashes on with its fret entry; any other key ends the flash. The note typed
    /// into, null when the key was not taken.
    CTabulatureNoteChunk* typeFret(UINT key, CUndoTransaction* transaction);

private:
    bool hasWindow() const;

    CScore* m_score;
    CVelmora4View* m_view;
    std::uint32_t m_id = 0;
    bool m_on = false;
    UINT m_period = 0;
};

} // namespace vl::view
