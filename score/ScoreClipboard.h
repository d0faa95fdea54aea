#pragma once
// CScoreClipboard: the program's own clipboard for music. A copy clones the selection's part through the
// score streams into a fragment score of its own that no window shows, lists or saves; a paste brings the
// fragment's columns in at a barline, or its contents at a time position inside a measure, as one undo
// step. The system clipboard only ever receives a picture of the selection (the view's business).

#include "score/PasteAssociationsMap.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class CMeasure;
class CPart;
class CScore;
class CUndoTransaction;

struct CPasteOptions
{
    std::uint8_t beforeBarline = 1;
    std::uint8_t insertBars = 0;
    std::uint8_t pasting = 0;
    std::uint8_t wholeColumns = 0;
    std::uint8_t reserved = 0;
    // With insertBars and replaceBars both 0 the pasted bars merge with the ones there.
    std::uint8_t replaceBars = 0;
};

class CScoreClipboard : public CPasteAssociationsMap
{
public:
    // Undo step name of a paste.
    static constexpr unsigned kPasteText = 44093;
    // Time positions count this much per measure.
    static constexpr std::int32_t kMeasureLength = 32768;

    CScoreClipboard();
    ~CScoreClipboard() override;

    // Drops the fragment.
    void Clear();
    bool HasFragment() const { return m_part != nullptr; }
    const CPart* GetFragmentPart() const { return m_part; }
    CPart* GetFragmentPart() { return m_part; }
    const CScore* GetFragmentScore() const { return m_score.get(); }

    bool GetAskBeforePaste() const { return m_askBeforePaste != 0; }
    void SetAskBeforePaste(bool ask) { m_askBeforePaste = ask ? 1 : 0; }
    CPasteOptions& GetOptions() { return m_options; }
    // Run before a paste at a barline while askBeforePaste is set: it edits the options and answers
    // false to call the paste off. The application gives the options dialog (or nothing).
    void SetOptionsDialog(std::function<bool(CScoreClipboard&)> dialog) { m_dialog = std::move(dialog); }

    // The parts of the score that hold a selected measure or element.
    static int CountPartsWithSelection(const CScore& score);
    // The first of them; null when none holds a selection.
    static CPart* FirstPartWithSelection(const CScore& score);
    // The selected block of the part (the columns from the first to the last one holding a selection,
    // the rows holding one) becomes the fragment, with ids the source score does not use. With
    // trimSystems the columns outside the block go, with dropEmptyStaves the rows outside it. False,
    // and the clipboard empty, when nothing was selected or the part could not be copied.
    bool CopyPart(const CPart& part, bool trimSystems, bool dropEmptyStaves);
    // Only the row at the staff index is kept (with trimSystems only the selected columns).
    bool CopyStaffOfPart(const CPart& part, bool trimSystems, int staffIndex);

    // The fragment's columns at the column index of the target part (insert, merge or replace by the
    // options; replace forces replacing). One undo step; the part is rebuilt in place, so the caller
    // finds it again by id. False, nothing changed, without a fragment or when the options dialog was
    // cancelled.
    bool PasteAtBarline(CPart& target, int columnIndex, CUndoTransaction& transaction, bool replace);
    // The fragment's contents from its first element that is not a clef, anchor or signature at the
    // time position of the measure, its plain rows paired downwards from the measure's and its ossia rows
    // beside theirs; content running past the row's last measure and fragment rows without a target row
    // are left out. One undo step.
    bool PasteAtPosition(CMeasure& target, std::uint32_t position, CUndoTransaction& transaction,
                         bool replace);

    // Where the fragment's content begins (see PasteAtPosition): whole empty leading columns count a
    // measure length each.
    std::int32_t GetContentStart() const;

private:
    bool copy(const CPart& part, bool trimSystems, bool dropEmptyStaves, int onlyStaff);
    // The fragment read back for a paste with fresh ids from the counter, each old id associated with
    // the object that took its place.
    CPart* takeFragment(std::uint32_t* counter);
    bool commit(CPart& target, CPart& work, CUndoTransaction& transaction);

    std::uint8_t m_askBeforePaste = 1;
    CPasteOptions m_options;
    std::unique_ptr<CScore> m_score;
    CPart* m_part = nullptr;
    // The source staff index of each of the fragment's rows: a paste at a barline puts each row back in
    // the staff it came from.
    std::vector<int> m_sourceRows;
    std::function<bool(CScoreClipboard&)> m_dialog;
};
