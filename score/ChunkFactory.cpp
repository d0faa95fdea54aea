/*
 * Maps the tag of a record to a function that makes an empty object of the matching class.
 * Standard builds the table once, and Create looks a tag up in it and calls the function found
 * with the tag and the id. The creators are lambdas without captures, which convert to the plain
 * function pointers the table stores. Constructor arguments beyond the id are starting values that
 * stand until the object's record is read or the creating operation sets them. A new element kind
 * needs an entry here, or Create returns null for its tag.
 */
#include "score/ChunkFactory.h"

#include "elements/All8ChunkData.h"
#include "elements/ArpeggioChunk.h"
#include "elements/BarlineChunk.h"
#include "elements/BeamChunkData.h"
#include "elements/BreathChunk.h"
#include "elements/ClefChunk.h"
#include "elements/DynaSymbolChunk.h"
#include "elements/DynamicsChunkData.h"
#include "elements/ExpressionChunk.h"
#include "elements/GlissChunkData.h"
#include "elements/GuitarChordChunk.h"
#include "elements/JumpChunk.h"
#include "elements/KeySignatureChunk.h"
#include "elements/LongChunkEnd.h"
#include "elements/LongPedalChunkData.h"
#include "elements/LongTremoloChunkData.h"
#include "elements/MidiChunk.h"
#include "elements/NoteChunk.h"
#include "elements/OssiaChunkData.h"
#include "elements/PedalChunk.h"
#include "elements/RehearsalChunk.h"
#include "elements/RestChunk.h"
#include "elements/SlurChunkData.h"
#include "elements/StemChunk.h"
#include "elements/TabulatureNoteChunk.h"
#include "elements/TabulatureStemChunk.h"
#include "elements/TempoChunkData.h"
#include "elements/TempoMarkChunk.h"
#include "elements/TempoSymbolChunk.h"
#include "elements/TextChunk.h"
#include "elements/TieChunkData.h"
#include "elements/TimeSignatureChunk.h"
#include "elements/TrillChunkData.h"
#include "elements/TupletChunkData.h"
#include "elements/VerticalEventChunk.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/TypeTag.h"

using vl::makeTag;

// The object is made with new and returned as a raw pointer, so the caller has to take it over.
CScoreObject* CChunkFactory::Create(std::uint32_t tag, std::uint32_t id) const
{
    auto found = m_creators.find(tag);
    // An unknown tag gives null and not an error, so the caller must check the result before
    // reading a body into it.
    return found != m_creators.end() ? found->second(tag, id) : nullptr;
}

const CChunkFactory& CChunkFactory::Standard()
{
    // Each element kind enters its tags here as its class lands.
    static const CChunkFactory factory = [] {
        // The order of the entries has no effect, but each tag must be entered once: Register
        // assigns, so a second entry for a tag would silently replace the first.
        CChunkFactory table;
        // One creator serves all the bracket tags below. It has to pass the tag on, since the tag
        // is all that tells one anchor from another; a slur's start and a trill's end are both
        // CLongChunkEnd.
        const auto anchor = [](std::uint32_t tag, std::uint32_t id) -> CScoreObject* {
            // The constructor takes the id first and the tag second, the reverse of the creator's
            // own parameters. Both are 32-bit integers, so the compiler would not report a swap.
            return new CLongChunkEnd(id, tag);
        };
        // Eight spanner kinds, each with an opening and a closing tag. The line that runs between
        // such a pair has its own entry further down, under the same three letters and a hyphen:
        // "slu[" and "slu]" go with "slu-".
        for (std::uint32_t tag : {makeTag("slu["), makeTag("slu]"), makeTag("dyn["), makeTag("dyn]"),
                                  makeTag("cre["), makeTag("cre]"), makeTag("acc["), makeTag("acc]"),
                                  makeTag("al8["), makeTag("al8]"), makeTag("tri["), makeTag("tri]"),
                                  makeTag("tup["), makeTag("tup]"), makeTag("oss["), makeTag("oss]")})
            table.Register(tag, anchor);
        // From here on most creators leave the tag unnamed, because the class alone settles the
        // kind and the constructor needs just the id.
        table.Register(makeTag("meas"),
                       [](std::uint32_t, std::uint32_t id) -> CScoreObject* { return new CMeasure(id); });
        table.Register(makeTag("part"),
                       [](std::uint32_t, std::uint32_t id) -> CScoreObject* { return new CPart(id); });
        table.Register(makeTag("staf"),
                       [](std::uint32_t, std::uint32_t id) -> CScoreObject* { return new CStaff(id); });
        table.Register(makeTag("syst"),
                       [](std::uint32_t, std::uint32_t id) -> CScoreObject* { return new CSystem(id); });
        table.Register(makeTag("clef"),
                       [](std::uint32_t, std::uint32_t id) -> CScoreObject* { return new CClefChunk(id); });
        table.Register(makeTag("kysg"), [](std::uint32_t, std::uint32_t id) -> CScoreObject* {
            return new CKeySignatureChunk(id);
        });
        table.Register(makeTag("tmsg"), [](std::uint32_t, std::uint32_t id) -> CScoreObject* {
            return new CTimeSignatureChunk(id);
        });
        table.Register(makeTag("brln"),
                       [](std::uint32_t, std::uint32_t id) -> CScoreObject* { return new CBarlineChunk(id); });
        // A column is made empty here; the voices that stand in it have records and entries of
        // their own.
        table.Register(makeTag("vert"), [](std::uint32_t, std::uint32_t id) -> CScoreObject* {
            return new CVerticalEventChunk(id);
        });
        // Rests, stems and tablature stems start with the same pair of values, 4 and 0, so that
        // the three duration elements are in a like state before their bodies are read.
        table.Register(makeTag("rest"), [](std::uint32_t, std::uint32_t id) -> CScoreObject* {
            return new CRestChunk(id, 4, 0);
        });
        table.Register(makeTag("stem"), [](std::uint32_t, std::uint32_t id) -> CScoreObject* {
            return new CStemChunk(id, 4, 0);
        });
        // A head starts at position 0 with no accidental; both are starting values and say nothing
        // about the note in the score.
        table.Register(makeTag("note"), [](std::uint32_t, std::uint32_t id) -> CScoreObject* {
            return new CNoteChunk(id, 0, vl::kNoAccidental);
        });
        // Tablature has its own stem and note classes and its own tags, so standard and tablature
        // elements can be told apart by tag without a cast.
        table.Register(makeTag("tstm"), [](std::uint32_t, std::uint32_t id) -> CScoreObject* {
            return new CTabulatureStemChunk(id, 4, 0);
        });
        table.Register(makeTag("tnot"), [](std::uint32_t, std::uint32_t id) -> CScoreObject* {
            return new CTabulatureNoteChunk(id);
        });
        table.Register(makeTag("guch"), [](std::uint32_t, std::uint32_t id) -> CScoreObject* {
            return new CGuitarChordChunk(id);
        });
        // The tuplet itself; its two ends are the anchors "tup[" and "tup]" registered above.
        table.Register(makeTag("tup-"), [](std::uint32_t, std::uint32_t id) -> CScoreObject* {
            return new CTupletChunkData(id);
        });
        table.Register(makeTag("slu-"), [](std::uint32_t, std::uint32_t id) -> CScoreObject* {
            return new CSlurChunkData(id);
        });
        // Ties have no bracket tags in this table, unlike slurs: a tie joins two note heads
        // directly and needs no anchors. Beams, glissandi and long tremolos below have no bracket
        // tags here either.
        table.Register(makeTag("tie-"), [](std::uint32_t, std::uint32_t id) -> CScoreObject* {
            return new CTieChunkData(id);
        });
        table.Register(makeTag("bea-"), [](std::uint32_t, std::uint32_t id) -> CScoreObject* {
            return new CBeamChunkData(id);
        });
        // Lines with a kind are made with kind 0, which each takes for its fall-back; a reader or the
        // creating operation sets the real kind afterwards.
        table.Register(makeTag("acc-"), [](std::uint32_t, std::uint32_t id) -> CScoreObject* {
            return new CAccelerandoChunkData(id, 0);
        });
        table.Register(makeTag("al8-"), [](std::uint32_t, std::uint32_t id) -> CScoreObject* {
            return new CAll8ChunkData(id, 0);
        });
        table.Register(makeTag("oss-"), [](std::uint32_t, std::uint32_t id) -> CScoreObject* {
            return new COssiaChunkData(id);
        });
        // "cre-" and "dyn-" are close in meaning but make different classes, CCrescendoChunkData
        // here and CHairpinChunkData next, so their anchors keep separate tags as well.
        table.Register(makeTag("cre-"), [](std::uint32_t, std::uint32_t id) -> CScoreObject* {
            return new CCrescendoChunkData(id, 0);
        });
        table.Register(makeTag("dyn-"), [](std::uint32_t, std::uint32_t id) -> CScoreObject* {
            return new CHairpinChunkData(id, 0);
        });
        table.Register(makeTag("gli-"), [](std::uint32_t, std::uint32_t id) -> CScoreObject* {
            return new CGlissChunkData(id);
        });
        table.Register(makeTag("tre-"), [](std::uint32_t, std::uint32_t id) -> CScoreObject* {
            return new CLongTremoloChunkData(id);
        });
        table.Register(makeTag("tri-"), [](std::uint32_t, std::uint32_t id) -> CScoreObject* {
            return new CTrillChunkData(id);
        });
        // Marks of a measure; the simple ones are made with the kind their record then sets.
        table.Register(makeTag("temk"), [](std::uint32_t, std::uint32_t id) -> CScoreObject* {
            return new CTempoMarkChunk(id);
        });
        // This constructor asks for a symbol, so a valid one, kLento, is given until the record
        // names the real one.
        table.Register(makeTag("temp"), [](std::uint32_t, std::uint32_t id) -> CScoreObject* {
            return new CTempoSymbolChunk(id, CTempoSymbolChunk::kLento);
        });
        // "dyns" is a single dynamic symbol and is not related to the anchors "dyn[" and "dyn]",
        // which belong to the hairpin "dyn-".
        table.Register(makeTag("dyns"), [](std::uint32_t, std::uint32_t id) -> CScoreObject* {
            return new CDynaSymbolChunk(id, 0);
        });
        table.Register(makeTag("brth"),
                       [](std::uint32_t, std::uint32_t id) -> CScoreObject* { return new CBreathChunk(id); });
        table.Register(makeTag("expr"), [](std::uint32_t, std::uint32_t id) -> CScoreObject* {
            return new CExpressionChunk(id);
        });
        // The tag does not follow the class name here: "fing" makes a CRehearsalChunk. Search by
        // tag, not by class name, when tracing a record.
        table.Register(makeTag("fing"), [](std::uint32_t, std::uint32_t id) -> CScoreObject* {
            return new CRehearsalChunk(id, 0);
        });
        table.Register(makeTag("arpg"), [](std::uint32_t, std::uint32_t id) -> CScoreObject* {
            return new CArpeggioChunk(id, 0);
        });
        // Likewise "repe" makes a CJumpChunk.
        table.Register(makeTag("repe"), [](std::uint32_t, std::uint32_t id) -> CScoreObject* {
            return new CJumpChunk(id, 0);
        });
        // Three pedal tags make three classes: "ped-" the long pedal line, started as a bracket,
        // "ped^" a step of it, and "pedl" the single pedal mark.
        table.Register(makeTag("ped-"), [](std::uint32_t, std::uint32_t id) -> CScoreObject* {
            return new CLongPedalChunkData(id, CLongPedalChunkData::kBracket);
        });
        table.Register(makeTag("ped^"), [](std::uint32_t, std::uint32_t id) -> CScoreObject* {
            return new CLongPedalStepChunk(id);
        });
        table.Register(makeTag("pedl"), [](std::uint32_t, std::uint32_t id) -> CScoreObject* {
            return new CPedalChunk(id, 0);
        });
        // MIDI events; meta and system-exclusive ones take their type from their record.
        table.Register(makeTag("chpr"), [](std::uint32_t tag, std::uint32_t id) -> CScoreObject* {
            return new CChanPressureChunk(id, tag);
        });
        table.Register(makeTag("kepr"), [](std::uint32_t, std::uint32_t id) -> CScoreObject* {
            return new CKeyPressureChunk(id);
        });
        table.Register(makeTag("ctrl"), [](std::uint32_t, std::uint32_t id) -> CScoreObject* {
            return new CControlEvChunk(id);
        });
        table.Register(makeTag("bend"), [](std::uint32_t, std::uint32_t id) -> CScoreObject* {
            return new CPitchBendChunk(id);
        });
        table.Register(makeTag("pchg"), [](std::uint32_t, std::uint32_t id) -> CScoreObject* {
            return new CProgramChangeChunk(id);
        });
        table.Register(makeTag("meta"), [](std::uint32_t, std::uint32_t id) -> CScoreObject* {
            return new CMetaEvChunk(id, 0);
        });
        // As with "meta", the 0 is only a starting type.
        table.Register(makeTag("sysx"), [](std::uint32_t, std::uint32_t id) -> CScoreObject* {
            return new CSysExEvChunk(id, 0);
        });
        table.Register(makeTag("text"),
                       [](std::uint32_t, std::uint32_t id) -> CScoreObject* { return new CTextChunk(id); });
        // The filled table moves into the static, which is const, so Register can no longer be
        // called on it.
        return table;
    }();
    // The reference stays valid until the program ends, so callers may keep it.
    return factory;
}
