// The NIFF importer's walk over one staff: time-slices become columns, rests and stems with their heads
// become voice elements, and the chunks between them (beams, accidentals, dots, marks, ties, slurs and
// tuplets) attach to the element or head they follow.

#include "interchange/niff/NiffImport.h"

#include "elements/NoteChunk.h"
#include "elements/RestChunk.h"
#include "elements/StemChunk.h"
#include "elements/UndoTransaction.h"
#include "elements/VerticalEventChunk.h"
#include "interchange/niff/NiffScoreBuilder.h"
#include "interchange/niff/NiffTags.h"
#include "score/Measure.h"
#include "score/System.h"

#include <algorithm>

namespace {

// Ids in the reader's dispatch list.
enum : int {
    // These numbers must match what NiffChunkIndex returns. If its list changed, chunks would
    // reach the wrong case of the switch in importNotes without any compile error.
    kStem = 8,
    kNote = 9,
    kTimeSlice = 10,
    kRest = 11,
    kBeam = 12,
    kSlur = 13,
    kTie = 14,
    kAccidental = 15,
    kDot = 16,
    kArticulation = 17,
    kOrnament = 18,
    kTremolo = 22,
    kTuplet = 23,
    kParenthesis = 31
};

// Marks of the chord's articulation record by NIFF articulation kind (1-4).
constexpr int kMarkOfKind[5] = {-1, 2, 1, 4, 0};
// Kept out of the table above because a fermata is set through ChangeFermata on any duration
// element, rests included, while kinds 1 to 4 need a stem.
constexpr int kFermataKind = 8;
// This byte of the articulation record holds a stroke count, not a side like the marks set by
// applyArticulation.
constexpr int kTremoloByte = 7;
// Base to which a head's signed step is added: step 0 gives 0x88000 and step -2 gives 0x87FFE.
constexpr std::uint32_t kOwnStaffMiddle = 0x88000;

// The stem met in a 'stem' chunk; it is made by the first 'note' chunk after it.
struct PendingStem
{
    // True from the stem chunk until its first note chunk. Marks that arrive in between are
    // queued, since there is no element yet to hold them.
    bool active = false;
    int voice = -1;
    // Flag count, used for the duration when the beam chunk gives no parts on either side.
    int flags = 0;
    NiffPos beam = kNiffNone;
    NiffPos tremolo = kNiffNone;
    bool keepDirection = false;
    // In file units, scaled when the stem is made.
    std::int64_t x = 0;
    bool hidden = false;
};

} // namespace

// Gives the factor between the file's staff width and the width the builder gave the same staff.
// With 1200 in the file and 3000 built, x 400 becomes 1000. If the builder has no rectangle for
// the staff, both stay 1 and scale returns its argument unchanged.
CNiffImport::StaffWalk CNiffImport::staffWalk(int cursor) const
{
    StaffWalk walk;
    const NiffRect niff = m_reader.GetStaffRect(cursor);
    walk.height = std::int64_t(niff.bottom) - niff.top;
    if (const NiffRect* built = m_builder->GetStaffRect(m_reader.GetStaffIndex(cursor))) {
        walk.to = std::int64_t(built->right) - built->left;
        walk.from = std::int64_t(niff.right) - niff.left;
    }
    return walk;
}

// Events are measured from the measure start, not from the event before. After a measure start at
// 1500, events with x 200 and 350 lie at 1700 and 1850.
void CNiffImport::advanceSlice(NiffPos chunk, std::int64_t& measureStart, std::int64_t& slice) const
{
    std::int32_t x = 0, y = 0;
    m_reader.GetChunkPlacement(chunk, x, y);
    std::uint8_t type = 0;
    m_reader.ChunkU8(chunk, 0, type);
    if (type == 1) {
        // Measure starts add up: each is an offset from the one before, so skipping one would
        // shift the rest of the staff.
        measureStart += x;
        slice = measureStart;
    } else {
        slice = measureStart + x;
    }
}

void CNiffImport::walkSlices(int cursor, const std::function<void(NiffPos chunk, std::int64_t slice)>& visit)
{
    std::int64_t measureStart = 0, slice = 0;
    // The call with -4 precedes every walk, and the calls with 0 then deliver the chunks one by
    // one. The position is kept in the reader for each cursor, so a visitor must not advance the
    // same cursor itself.
    m_reader.NextChunkInStaff(cursor, -4);
    for (NiffPos c = m_reader.NextChunkInStaff(cursor, 0); c != kNiffNone;
         c = m_reader.NextChunkInStaff(cursor, 0)) {
        if (m_reader.IsId(c, "tmsl"))
            advanceSlice(c, measureStart, slice);
        else
            visit(c, slice);
    }
}

// The order matters: marks are placed after the notes have made their columns, and slurs and
// trills are built last, when both note passes have supplied their ends.
void CNiffImport::convertStaff(int cursor)
{
    // recordTrill reads this to scale widths, so it must be set before the notes are walked.
    m_cursor = cursor;
    importSignatures(cursor);
    if (importNotes(cursor, 0))
        importNotes(cursor, 1);
    importMarks(cursor);
    flushSlurs();
    flushTrills();
}

// Walks the staff as a small state machine: a time-slice sets the x, a stem chunk opens a pending
// stem, and the first note after it creates the stem. Later chunks attach to what was made last.
// The same chunks are seen in both passes; each pass skips the stems of the other.
bool CNiffImport::importNotes(int cursor, int pass)
{
    const CNiffRead& r = m_reader;
    bool graceMet = false;
    const StaffWalk walk = staffWalk(cursor);
    const auto scale = [&walk](std::int64_t x) { return walk.scale(x); };
    // Both are in file units; x values are scaled just before they go to the builder.
    std::int64_t measureStart = 0, pointX = 0;
    // newTime asks the next element to open a column; further elements of the same slice share it.
    // skip makes the chunks that follow a passed-over rest or stem be ignored, so they do not
    // attach to an earlier element.
    bool newTime = false, skip = false;
    PendingStem pending;
    CVerticalEventChunk* event = nullptr;
    // The element that dots, articulations and ornaments go to: a rest or a stem. The head below
    // is the last note made and receives accidentals and ties.
    CDurationChunk* last = nullptr;
    CNoteChunk* head = nullptr;
    std::vector<NiffPos> articulations, slurs;
    std::vector<std::pair<NiffPos, NiffPos>> ornaments; // each with the chunk after it
    CTuplData tuplets;
    int previous = 0;
    CUndoTransaction* transaction = &m_builder->GetTransaction();

    const auto tagI16 = [&r](NiffPos chunk, int id, std::int16_t& value) {
        const NiffPos tag = r.FindTag(chunk, id);
        return tag != kNiffNone && r.TagI16(tag, 0, value);
    };
    // Voices are folded into 0 to 3, so voice 5 becomes 1; -1 means the file names no voice.
    const auto voiceOf = [&](NiffPos chunk) {
        std::int16_t voice = 0;
        return tagI16(chunk, kNiffTagVoice, voice) ? voice % 4 : -1;
    };
    const auto placedX = [&](NiffPos chunk) {
        std::int32_t x = 0, y = 0;
        r.GetChunkPlacement(chunk, x, y);
        return pointX + x;
    };
    const auto lastStem = [&last]() { return dynamic_cast<CStemChunk*>(last); };

    m_reader.NextChunkInStaff(cursor, -4);
    // The loop step stores the kind of the current chunk before moving on; the parenthesis case
    // depends on this to see its direct neighbour.
    for (NiffPos c = m_reader.NextChunkInStaff(cursor, 0); c != kNiffNone;
         previous = NiffChunkIndex(reinterpret_cast<const char*>(r.Data(c))),
                 c = m_reader.NextChunkInStaff(cursor, 0)) {
        const bool hidden = r.FindTag(c, kNiffTagHidden) != kNiffNone;
        switch (NiffChunkIndex(reinterpret_cast<const char*>(r.Data(c)))) {
        case kTimeSlice:
            advanceSlice(c, measureStart, pointX);
            newTime = true;
            break;
        case kRest: {
            skip = true;
            // Rests were made in pass 0. Here the case just sets skip, so that chunks after the
            // rest are not attached to a grace note.
            if (pass != 0)
                break;
            std::uint8_t shape = 0;
            r.ChunkU8(c, 0, shape);
            int count = 0;
            if (shape == 12) {
                std::int16_t value = 1;
                tagI16(c, kNiffTagMultiRest, value);
                count = value & 0xFF;
            } else if (shape < 1 || shape > 9) {
                break;
            }
            skip = false;
            // Taken for an accepted shape alone, so a rest chunk that is passed over leaves the
            // new column to the next element.
            if (newTime) {
                event = m_builder->CreateVerticalEvent(scale(placedX(c)), false);
                newTime = false;
            }
            // Cleared before the multi-measure case can leave, so that nothing after it attaches
            // to an older note or rest.
            head = nullptr;
            last = nullptr;
            // The score keeps a multi-measure rest as a count on its column (set directly: the column's
            // other elements stay); one bar is a whole-bar rest.
            if (shape == 12 && count > 1) {
                if (CSystem* column =
                        event && event->GetMeasure() ? event->GetMeasure()->GetSystem() : nullptr)
                    column->SetMultiRestCount(static_cast<std::uint32_t>(count));
                break;
            }
            // A multi-measure rest of one bar arrives here with shape 12 and is made with code 2;
            // shapes 1 to 9 are used as the code directly.
            CRestChunk* rest =
                m_builder->CreateRest(event, voiceOf(c), shape == 12 ? 2 : shape, 0, scale(placedX(c)));
            if (rest && hidden)
                rest->ChangeHidden(transaction, true);
            last = rest;
            break;
        }
        case kStem: {
            const bool grace = r.FindTag(c, kNiffTagGrace) != kNiffNone;
            graceMet = graceMet || grace;
            // Pass 0 takes stems without a grace tag, pass 1 those with one.
            if (grace != (pass == 1)) {
                skip = true;
                break;
            }
            skip = false;
            pending = PendingStem{};
            pending.active = true;
            const NiffPos direction = r.FindTag(c, kNiffTagDirection);
            std::uint8_t byte = 0;
            // With a direction tag, its second byte must be 1. Without one, the flag is true for
            // the first element of a slice and false for those that share its column.
            pending.keepDirection =
                direction != kNiffNone ? r.TagU8(direction, 1, byte) && byte == 1 : newTime;
            const NiffPos flags = r.FindTag(c, kNiffTagFlags);
            if (flags != kNiffNone && r.TagU8(flags, 0, byte))
                pending.flags = byte;
            pending.voice = voiceOf(c);
            pending.x = placedX(c);
            pending.hidden = hidden;
            // Drops marks queued for an earlier stem that got no note.
            articulations.clear();
            ornaments.clear();
            slurs.clear();
            break;
        }
        case kNote: {
            if (skip)
                break;
            std::uint8_t shape = 0, stepByte = 0;
            r.ChunkU8(c, 0, shape);
            r.ChunkU8(c, 1, stepByte);
            // The step is a signed byte; without the cast to int8_t, a step below the middle such
            // as -1 would be read as 255.
            const std::uint32_t word = kOwnStaffMiddle + static_cast<std::uint32_t>(std::int8_t(stepByte));
            // A further note after the first adds a head to the same stem, which makes a chord. If
            // the last element is a rest, or there is none, the note is dropped.
            if (!pending.active) {
                head = lastStem() ? m_builder->CreateNote(lastStem(), word) : nullptr;
                break;
            }
            // Shapes 1 to 4 are the base code and any other shape counts as 4. Beams or flags are
            // then added: shape 4 with 2 beam parts on one side and 1 on the other gives 6, and
            // with one flag and no beam 5. The sum is held at 9.
            int code = shape >= 1 && shape <= 4 ? shape : 4;
            std::uint8_t left = 0, right = 0;
            if (pending.beam != kNiffNone) {
                r.ChunkU8(pending.beam, 0, left);
                r.ChunkU8(pending.beam, 1, right);
            }
            code += (left || right) ? std::max(left, right) : pending.flags;
            code = std::min(code, 9);
            const std::int64_t x = scale(pending.x);
            // Grace notes each get a column of their own, while other stems of one slice share the
            // column.
            if (newTime || pass == 1)
                event = m_builder->CreateVerticalEvent(x, pass == 1);
            CStemChunk* stem = m_builder->CreateStem(event, pending.voice, code, 0, pending.keepDirection,
                                                     pending.beam != kNiffNone && left > 0, x);
            head = stem ? m_builder->CreateNote(stem, word) : nullptr;
            if (stem && pending.hidden)
                stem->ChangeHidden(transaction, true);
            last = stem;
            newTime = false;
            if (stem) {
                // Queued chunks are applied now that the stem exists. Tuplet chunks are collected
                // in the same way and take in this stem here.
                addTupletMembers(stem, tuplets);
                for (const NiffPos mark : articulations)
                    applyArticulation(mark, stem);
                for (const auto& [ornament, next] : ornaments)
                    importOrnament(ornament, next, stem);
                std::uint8_t strokes = 0;
                if (pending.tremolo != kNiffNone && r.ChunkU8(pending.tremolo, 0, strokes)) {
                    CArticulationSet marks = stem->GetArticulations();
                    marks.Set(kTremoloByte, strokes);
                    stem->ChangeArticulations(transaction, marks);
                }
                for (const NiffPos slur : slurs)
                    importSlur(slur, stem);
            }
            pending.active = false;
            articulations.clear();
            ornaments.clear();
            slurs.clear();
            break;
        }
        case kAccidental:
            // An accidental with an anchor tag belongs to something else, such as an ornament that
            // importOrnament handles, and must not alter the head.
            if (!skip && !hidden && head && r.FindTag(c, kNiffTagAnchorOverride) == kNiffNone)
                applyAccidental(c, head);
            break;
        case kDot:
            // Dots apply to the whole element, so in a chord those after the second and later
            // heads are passed over.
            if (!skip && !hidden && last && !(lastStem() && lastStem()->GetNotes().size() > 1))
                last->ChangeDots(transaction, 1, true);
            break;
        case kParenthesis: {
            std::uint8_t kind = 0;
            // Counts when it directly follows an accidental. The bit 4 is free in the codes of
            // applyAccidental, so adding it keeps the accidental itself.
            if (!skip && !hidden && head && previous == kAccidental && r.ChunkU8(c, 0, kind) && kind == 7)
                head->ChangeAccidental(transaction, head->GetAccidental() | 4);
            break;
        }
        case kTuplet:
            if (!skip)
                readTuplet(c, tuplets);
            break;
        case kBeam:
            if (!hidden && pending.active)
                pending.beam = c;
            break;
        case kArticulation:
            if (skip || hidden)
                break;
            if (pending.active)
                articulations.push_back(c);
            else if (last)
                applyArticulation(c, last);
            break;
        // Hidden ornaments are let through because a trill can be recorded as hidden;
        // importOrnament drops the others. The next chunk is only peeked at, so the walk still
        // visits it.
        case kOrnament:
            if (skip)
                break;
            if (pending.active)
                ornaments.emplace_back(c, r.PeekNextChunkInStaff(cursor));
            else if (last && event)
                importOrnament(c, r.PeekNextChunkInStaff(cursor), last);
            break;
        case kTremolo:
            if (!hidden && pending.active)
                pending.tremolo = c;
            break;
        case kTie:
            if (!skip)
                recordTie(c, head, hidden);
            break;
        case kSlur:
            if (skip)
                break;
            if (pending.active)
                slurs.push_back(c);
            else if (lastStem())
                importSlur(c, lastStem());
            break;
        default:
            // The staff's other chunks are read by the signature and mark walks.
            break;
        }
    }
    // In pass 0 this tells convertStaff whether the second pass is needed.
    return graceMet;
}

void CNiffImport::applyAccidental(NiffPos chunk, CNoteChunk* note)
{
    // Indexed by the file's accidental kind; kinds above 5 give 0. Entries 2 to 4 must agree with
    // the codes in importOrnament.
    static constexpr std::uint8_t kCodes[6] = {0, 48, 32, 8, 128, 192};
    std::uint8_t kind = 0;
    m_reader.ChunkU8(chunk, 0, kind);
    note->ChangeAccidental(&m_builder->GetTransaction(), kind <= 5 ? kCodes[kind] : 0);
}

// Chooses a side and then sets either a fermata or one of four marks. An explicit direction of 1
// or 2 wins; otherwise marks go opposite the stem, or above for codes below 3, and a fermata goes
// above.
void CNiffImport::applyArticulation(NiffPos chunk, CDurationChunk* element)
{
    std::uint16_t kind = 0;
    m_reader.ChunkU16(chunk, 0, kind);
    auto* stem = dynamic_cast<CStemChunk*>(element);
    bool above = true;
    const NiffPos direction = m_reader.FindTag(chunk, kNiffTagDirection);
    std::uint8_t side = 0;
    if (direction != kNiffNone && m_reader.TagU8(direction, 1, side) && (side == 1 || side == 2))
        above = side == 1;
    else if (stem && kind != kFermataKind)
        above = stem->IsStemDown() || stem->GetDurationCode() < 3;
    const int value = above ? -1 : 1;
    CUndoTransaction* transaction = &m_builder->GetTransaction();
    if (kind == kFermataKind) {
        element->ChangeFermata(transaction, value);
    } else if (stem && kind >= 1 && kind <= 4) {
        // The record is read, changed and written back whole, so marks set earlier on the stem are
        // kept.
        CArticulationSet marks = stem->GetArticulations();
        marks.Set(kMarkOfKind[kind], static_cast<std::uint8_t>(value));
        stem->ChangeArticulations(transaction, marks);
    }
}

void CNiffImport::recordTie(NiffPos chunk, CNoteChunk* note, bool hidden)
{
    // Only a tie's first node carries the node count; the later nodes are passed over.
    if (!note || m_reader.FindTag(chunk, kNiffTagNodes) == kNiffNone)
        return;
    // 0 means the file gives no side; with a placement tag it becomes -1 for a first byte of 1 and
    // otherwise 1.
    int direction = 0;
    const NiffPos placement = m_reader.FindTag(chunk, kNiffTagArcPlacement);
    std::uint8_t byte = 0;
    if (placement != kNiffNone)
        direction = m_reader.TagU8(placement, 0, byte) && byte == 1 ? -1 : 1;
    m_tieBegs.Add({note, direction, hidden});
}

// CreateTie gets just the starting head. convertStaff does not run this, so the records of several
// staves can gather before the ties are made.
void CNiffImport::flushTies()
{
    for (const CTieBegs::tie_beg& tie : m_tieBegs.Records())
        m_builder->CreateTie(tie.note, tie.direction, tie.hidden);
}

// The node count marks the start of a slur; a chunk without it ends the slur with the same id.
// Without an id the two ends cannot be matched, so the chunk is ignored.
void CNiffImport::importSlur(NiffPos chunk, CStemChunk* stem)
{
    std::int16_t id = 0;
    const NiffPos idTag = m_reader.FindTag(chunk, kNiffTagId);
    if (!stem || idTag == kNiffNone || !m_reader.TagI16(idTag, 0, id))
        return;
    if (m_reader.FindTag(chunk, kNiffTagNodes) == kNiffNone) {
        m_slurs.End(static_cast<std::uint16_t>(id), stem);
        return;
    }
    // Default side, used when there is no placement tag: opposite the stem, or -1 for codes below
    // 3.
    int placement = stem->IsStemDown() || stem->GetDurationCode() < 3 ? -1 : 1;
    const NiffPos tag = m_reader.FindTag(chunk, kNiffTagArcPlacement);
    std::uint8_t byte = 0;
    if (tag != kNiffNone)
        placement = m_reader.TagU8(tag, 0, byte) && byte == 1 ? -1 : 1;
    m_slurs.Begin(static_cast<std::uint16_t>(id), stem, placement,
                  m_reader.FindTag(chunk, kNiffTagHidden) != kNiffNone);
}

void CNiffImport::flushSlurs()
{
    // A slur with one end missing is dropped.
    for (const auto& [id, slur] : m_slurs.Records())
        if (slur.begin && slur.end)
            m_builder->CreateSlur(slur.begin, slur.end, slur.placement, slur.hidden);
    // Slur ids are matched within one staff, so they are cleared before the next one can reuse
    // them.
    m_slurs.Clear();
}

// Collects tuplet chunks for the next stem. The id and the node count tell whether the chunk
// stands alone, starts a tuplet or continues one; a start without a readable description is
// ignored.
void CNiffImport::readTuplet(NiffPos chunk, CTuplData& tuplets)
{
    std::int16_t id = -1, nodes = 0;
    const NiffPos idTag = m_reader.FindTag(chunk, kNiffTagId);
    const bool hasId = idTag != kNiffNone && m_reader.TagI16(idTag, 0, id);
    const NiffPos nodeTag = m_reader.FindTag(chunk, kNiffTagNodes);
    const bool hasNodes = nodeTag != kNiffNone && m_reader.TagI16(nodeTag, 0, nodes);
    const NiffPos description = m_reader.FindTag(chunk, kNiffTagTuplet);
    std::uint8_t actual = 0, normal = 0;
    const bool described = description != kNiffNone && m_reader.TagU8(description, 1, actual) &&
                           m_reader.TagU8(description, 5, normal);
    if (!hasId) {
        // A tuplet without an id has no later nodes to match, so it gets the reserved id 0xFFFF
        // and a node count of 1.
        if (described)
            tuplets.Start(0xFFFF, 1, actual, normal);
    } else if (hasNodes) {
        if (described)
            tuplets.Start(static_cast<std::uint16_t>(id), static_cast<std::uint8_t>(nodes & 0xFF), actual,
                          normal);
    } else {
        // No ratio is needed here: the id leads back to the tuplet that was started.
        tuplets.Continue(static_cast<std::uint16_t>(id));
    }
}

// Takes the tuplets collected since the last stem. One not yet used starts at this stem, the
// others are extended to it.
void CNiffImport::addTupletMembers(CStemChunk* stem, CTuplData& tuplets)
{
    for (const CTuplData::data& tuplet : tuplets.TakePending()) {
        // StartTuplet takes the normal count before the actual one, the reverse of
        // CTuplData::Start.
        if (tuplet.used == 0)
            m_builder->StartTuplet(tuplet.id, stem, tuplet.normal, tuplet.actual);
        else
            m_builder->ExtendTuplet(tuplet.id, stem);
    }
}
