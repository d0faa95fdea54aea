#pragma once
// CGuitarChordChunk: a chord symbol in a measure, a name such as Ebmaj7/G with a fret diagram above it
// (or either alone). The chord is one CGuitarChunkData record; names are built from it, diagrams edited
// and matched against a chord library. It does not sound.

#include "platform/core/String.h"
#include "score/MeasureChunk.h"
#include "score/records/GuitarChunkData.h"

#include <cstdint>
#include <functional>

class CGuchLibrary;
class IPropertiesOwner;
class IQuestionSink;

class CGuitarChordChunk : public CMeasureSimplePosChunk
{
public:
    static constexpr std::uint32_t kDefaultPositionWord = 0x08800C00;
    static constexpr std::uint8_t kDefaultDiagramSize = 0x65;
    static constexpr UINT kPaletteCommand = 16531;
    // Preferences.
    static constexpr UINT kColourPref = 8193;
    static constexpr UINT kDisplayModePref = 8194;
    static constexpr UINT kLongNamesPref = 8196;
    static constexpr UINT kFontFacePref = 8197;
    static constexpr UINT kFontItalicPref = 8198;
    static constexpr UINT kFontBoldPref = 8200;
    static constexpr UINT kFontScalePref = 8201;
    static constexpr UINT kScalePref = 8203;

    // For the chord editor, the clipboard and library searches: no measure, no preferences owner.
    CGuitarChordChunk();
    explicit CGuitarChordChunk(std::uint32_t id);

    // The simple element's body, root to position, the entries of the diagram's strings, then the
    // display mode (from version 515 on).
    void Read(CScoreReadStream& stream) override;
    void WriteBody(CScoreWriteStream& stream, bool markedOnly) const override;
    // The diagram and name at the hit area's anchor and the position word, through the chord painter.
    void Draw(CScoreDrawContext& context, const CLayoutArea* area, DWORD flags) override;
    // One handle of kind 3 at the anchor and the position word; its first word holds the diagram's width.
    void BuildLayout(CLayoutNodePool& pool, CLineStaff& row, const CLayoutArea& area) override;
    void CreateHitAreas(CHitAreaPool& pool, LONG dx, LONG width, CLineStaff& row) override;
    // One group "Delete guitar chord": record cleared, position word 0, then the chord goes.
    bool Delete(CUndoTransaction* transaction, int flags) override;
    bool PassesFilter(const CLayoutArea* area, DWORD mask, UINT tool, DWORD mode) const override;
    UINT GetPaletteId(const CLayoutArea*) const override { return kPaletteCommand; }
    COperation* NewDeleteOperation() override;

    // The preferences that apply: the owner field without a measure, else the document's.
    const IPropertiesOwner* GetPreferences() const;
    void SetPreferencesOwner(const IPropertiesOwner* owner) { m_preferencesOwner = owner; }
    int GetStepsAbove() const { return 2; }
    int GetStepsBelow() const { return 0; }

    // Copies id, position, position word, display mode, record, edit flags and size, and takes the other
    // chord's preferences owner in place of its measure: a copy kept outside the score (the editor's
    // chord, the last chord used) must never point into a measure that may go away.
    void Assign(const CGuitarChordChunk& other);

    // Name.
    bool SetChordName(std::uint8_t root, std::uint8_t bass, const char* tonality, const char* extension,
                      const char* augmentation);
    static bool SetChordTextField(char* field, const char* text, int width);
    // "maj", "ma", "M" give "maj" (long) or "M"; "min", "mi", "m" give "min" or "m"; others unchanged.
    static CString MatchChordQuality(const CString& text, bool longForm);
    bool ResetRoot();
    int FormatName(CString& text) const;
    static void AppendNoteName(CString& text, std::uint8_t note);

    // Diagram edits clamp their indexes into the diagram; a diagram too small to clamp into is left alone.
    void SetStringFret(int string, int fret, int state);
    void SetStringMark(int string, int fret);
    void SetBarre(int from, int to);
    void ClearString(int string);
    void ClearEntryMarks();
    // False for a string outside the diagram.
    bool GetStringFret(int string, int& fret, int& state) const;
    bool ClearDiagram();
    void ResetDiagram();
    bool MatchesDiagram(const CGuitarChordChunk& other) const;
    bool FindInLibrary(const CGuchLibrary& library, bool preferSharp, bool preferFlat);

    // The chord editor as PickFromLibrary shows it: given the chord to start from (record, display mode,
    // preferences) and the loaded library, it runs the editor on the main thread (from any thread) and
    // answers the chosen library index after OK, the chord then holding the editor's; -1 otherwise. The
    // application installs it; without one the editor is never shown.
    using LibraryDialogRunner = std::function<int(CGuitarChordChunk& chord, const CGuchLibrary& library)>;
    static void SetLibraryDialogRunner(LibraryDialogRunner runner);
    // Takes this chord's diagram from the chord library (any thread). ask 1 shows the editor only when the
    // library has no chord of this name, 2 always. A chord not in the library by name and diagram gets
    // the one found by name, or the one chosen, through the transaction. Answers that library index, or
    // -1 (an empty library, nothing found or chosen). A choice made in the editor is always applied.
    int PickFromLibrary(CUndoTransaction* transaction, int ask, IQuestionSink* questions = nullptr);

    int GetScalePreference() const;
    int SetSize(int percent);
    int GetSize() const { return m_size; }
    void SetEditFlags(std::uint32_t mask, std::uint32_t bits) { m_editFlags = (m_editFlags & ~mask) | bits; }
    std::uint32_t GetEditFlags() const { return m_editFlags; }

    const CGuitarChunkData& GetChord() const { return m_chord; }
    void SetChord(const CGuitarChunkData& chord) { m_chord = chord; }
    std::int32_t GetDisplayMode() const { return m_displayMode; }
    void SetDisplayMode(std::int32_t mode) { m_displayMode = mode; }
    // The mode that draws: the chord's own (less one) or the preference.
    int GetEffectiveMode() const;

    // The width of the diagram's handle: 18 units a string at the scale preference.
    int GetDiagramWidth() const;
    // Hit area: x offset in the system and the staff space; the area's index, -1 without a measure.
    int PlaceHitArea(CHitAreaPool& pool, LONG xOffset, LONG staffSpace);
    // Pasting: a new chord in the measure at the position plus the offset, with this chord's record,
    // mode and position word.
    CGuitarChordChunk* PasteTo(CMeasure* measure, CUndoTransaction* transaction, std::int32_t offset) const;

    // Through undo when recorded.
    bool ChangeChord(CUndoTransaction* transaction, const CGuitarChunkData& chord, std::int32_t mode);
    static CGuitarChordChunk* CreateInMeasure(CUndoTransaction* transaction, CMeasure* measure,
                                              std::uint32_t position);

private:
    int PrefInt(UINT id, int fallback) const;
    bool PrefBool(UINT id, bool fallback) const;
    CString PrefString(UINT id, const char* fallback) const;

    std::int32_t m_displayMode = 0;
    CGuitarChunkData m_chord;
    const IPropertiesOwner* m_preferencesOwner = nullptr;
    std::uint32_t m_editFlags = 0;
    std::int32_t m_size = 100;
};
