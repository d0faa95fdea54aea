#pragma once
// Commands on the score's signatures and barlines: a time signature, key signature or clef put in or
// changed where the user clicked, a barline's kind and properties, a barline put in (splitting its
// system), and an element shown or hidden. Each runs in one undo step.

#include "edit/EditContext.h"
#include "edit/EditValues.h"

#include <cstdint>

class CBarlineChunk;
class CChunk;
class CClefChunk;
class CKeySignatureChunk;
class CLayoutArea;
class CLayoutLine;
class CLineStaff;
class CStaff;
class CSystem;
class CSystemManager;
class CTimeSignatureChunk;

namespace vl::edit {

/// The system's own time signature (made when the meter in force comes from an earlier system) takes
/// the fraction; a unit of 0 is the symbol form. The part's events are timed anew.
void setTimeSignature(const CEditContext& context, CSystem& system, std::uint32_t beats, std::uint32_t unit,
                      bool hidden);

/// The measure's own key signature (made when the key in force comes from an earlier measure) takes
/// `count` sharps or flats (`kind` as the key signature codes it), and the staff's keys are linked again.
/// A percussion or tablature staff takes no key: nothing changes.
void setKeySignature(const CEditContext& context, CMeasure& measure, std::uint32_t count, std::uint8_t kind,
                     bool hidden);

/// A clef of `kind`: the clicked clef changes; else at the measure's start its leading clef changes, and
/// elsewhere a new clef comes in at `time`. With neither a clef nor a measure the step stays empty.
void setClef(const CEditContext& context, CClefChunk* clicked, CMeasure* measure, MeasureTime time,
             std::int32_t kind, bool hidden);
/// A clef click on the staff: the touched clef changes (on a regular staff only through an area whose flag
/// byte has its top bit clear), else setClef at the measure and time; a percussion staff keeps its clef
/// unless the clef itself is clicked.
void setClefByClick(const CEditContext& context, const CStaff& staff, const CLayoutArea* touched,
                    CMeasure* measure, MeasureTime time, std::int32_t kind, bool hidden);

/// The barline's kind; on a line's end side a left repeat that begins the next line keeps its repeat.
void changeBarlineKind(const CEditContext& context, CBarlineChunk& barline, std::int32_t kind,
                       bool lineEndSide);

/// A barline of `kind` at row offset `x`: the system of the row's measure there splits at that offset (the
/// row's line's widths fixed first); both halves follow the edit modes. The part's signatures are linked
/// again either way.
void insertBarline(const CEditContext& context, CSystemManager& grid, const CLineStaff& row, LONG x,
                   std::int32_t kind, bool hidden);

/// The barline goes and the systems on its sides become one (its line's widths fixed first).
void deleteBarline(const CEditContext& context, CBarlineChunk& barline, CLayoutLine* line);

/// The element's own visibility turned over; a head turns its stem's.
void toggleVisibility(const CEditContext& context, CChunk& element);

/// What a signature's properties dialog sets; the part's events are timed anew, as after a barline's
/// properties.
void changeKeySignature(const CEditContext& context, CKeySignatureChunk& key, std::uint32_t count,
                        std::uint8_t kind, bool courtesy);
void changeTimeSignature(const CEditContext& context, CTimeSignatureChunk& meter, std::uint32_t beats,
                         std::uint32_t unit, bool courtesy);

/// What the barline's properties dialog collected.
struct BarlineProperties
{
    std::int32_t pageLayout = 0;
    bool invisible = false;
    std::int32_t repeatCount = 0;
    // Only when the dialog offers playback: whether the measures it closes play as written rather than
    // for their time signature's length.
    bool playbackEnabled = false;
    bool playsAsWritten = false;
    // Split the line at the barline.
    bool split = false;
};

/// The barline's properties; its playback lives on the system before it, a split on `line`.
void changeBarlineProperties(const CEditContext& context, CBarlineChunk& barline, CLayoutLine* line,
                             const BarlineProperties& properties);

} // namespace vl::edit
