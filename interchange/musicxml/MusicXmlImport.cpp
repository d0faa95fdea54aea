/*
 * Builds one part of the score from a partwise MusicXML document. Import and ImportBuffer parse
 * the XML and hand its root to run, which opens the transaction, lists the parts, reads each part
 * measure by measure and then lays out the result. Notes, directions and chord symbols take their
 * place from a time cursor in divisions, which positionOf turns into a column of the measure.
 * Beams, ties, slurs, tuplets and lines stay open in member slots until the element that ends them
 * is read. The part list has to be read before the parts, and finish runs once all parts are in,
 * because beaming, stem directions and spacing need the whole grid.
 */
#include "interchange/musicxml/MusicXmlImport.h"

#include "elements/All8ChunkData.h"
#include "elements/ArpeggioChunk.h"
#include "elements/BarlineChunk.h"
#include "elements/BeamChunkData.h"
#include "elements/ClefChunk.h"
#include "elements/DynaSymbolChunk.h"
#include "elements/DynamicsChunkData.h"
#include "elements/ExpressionChunk.h"
#include "elements/GlissChunkData.h"
#include "elements/GuitarChordChunk.h"
#include "elements/JumpChunk.h"
#include "elements/KeySignatureChunk.h"
#include "elements/LongChunkEnd.h"
#include "elements/LongTremoloChunkData.h"
#include "elements/NoteChunk.h"
#include "elements/OpJumpSymbol.h"
#include "elements/OpMeasureChunk.h"
#include "elements/PedalChunk.h"
#include "elements/RehearsalChunk.h"
#include "elements/RestChunk.h"
#include "elements/SlurChunkData.h"
#include "elements/StemChunk.h"
#include "elements/StemDirectionRule.h"
#include "elements/TabulatureNoteChunk.h"
#include "elements/TabulatureStemChunk.h"
#include "elements/TieChunkData.h"
#include "elements/TimeSignatureChunk.h"
#include "elements/TrillChunkData.h"
#include "elements/TupletChunkData.h"
#include "elements/UndoTransaction.h"
#include "elements/VerticalEventChunk.h"
#include "host/ProgressSink.h"
#include "interchange/musicxml/MusicXmlArchive.h"
#include "interchange/xml/VLXmlDocument.h"
#include "midi/MidiInstrument.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/EventTimesHold.h"
#include "score/PitchPassHold.h"
#include "score/Score.h"
#include "score/SpannerRebuildHold.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "score/TypeTag.h"
#include "score/records/GuitarChunkData.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <set>

namespace {

// Columns inside a measure run from 0 to this value whatever the measure's length in divisions.
// The 32768 written out further down, where an anchor is capped at the measure's end, is the same
// bound, so the two have to change together.
constexpr std::int64_t kMeasureScale = 32768;
// A measure whose length is not known yet (no time signature) takes 4096 divisions: 8 units each.
constexpr std::int64_t kUnknownMeasureLength = 4096;
// Tuplet numbers tell nested or overlapping tuplets of a voice apart; the file format uses 1..16.
constexpr int kMaxTupletNumber = 16;
// The key of the group that time-modified notes without tuplet marks form.
constexpr int kUnmarkedTuplet = INT_MIN;

// The staff's voice slot for a voice number: files that number the voices of a part's later staves on
// (5 to 8 for the second) mean that staff's first to fourth voice; -1 for a voice without a number.
int importVoiceSlot(int voice)
{
    // Voice 6 gives (6 - 1) % 4 = 1, the second voice of its staff. The slot is a wish and not a
    // promise: the callers ask the column whether it is free and take another free one when it is
    // not.
    return voice >= 1 ? (voice - 1) % CVerticalEventChunk::kSlots : -1;
}

// A null element has no name and matches nothing, so callers can pass the result of GetFirstChild
// or GetNextSibling straight in. The comparison is exact, case included.
bool is(const CVLXmlElement* element, const char* name)
{
    return element && element->GetName() == name;
}

// The last child of that name, or null.
const CVLXmlElement* lastChild(const CVLXmlElement* element, const char* name)
{
    // Where an element repeats a child that should stand once, the later one counts. The search
    // looks at direct children, not deeper, and the parent itself must not be null.
    const CVLXmlElement* found = nullptr;
    for (const CVLXmlElement* child = element->GetFirstChild(); child; child = child->GetNextSibling())
        if (is(child, name))
            found = child;
    return found;
}

// A missing attribute leaves the value as it was. Many callers rely on that and set the default
// first, such as "1" for a lyric's number or "right" for a barline's location. A caller that
// reuses one variable for several attributes has to look at the result, or it reads the attribute
// before.
bool getAttribute(const CVLXmlElement* element, const char* name, CString& value)
{
    for (const CVLXmlAttribute* a = element->GetFirstAttribute(); a; a = a->GetNextAttribute())
        if (a->GetName() == name) {
            value = a->GetValue();
            return true;
        }
    return false;
}

// The element's text without the white space around it.
CString trimmedText(const CVLXmlElement* element)
{
    const std::string& text = element->GetText().str();
    // Text of white space alone moves begin up to end and gives an empty string. The casts to
    // unsigned char matter: isspace is undefined for the negative values a plain char may hold in
    // UTF-8 text.
    std::size_t begin = 0, end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin])))
        ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1])))
        --end;
    return CString(text.substr(begin, end - begin));
}

// A decimal number with its fraction (alter may be 0.5; pan and volume are reals).
double parseReal(const CString& text)
{
    // Text without a leading number leaves end at the start and reads as 0, and so does a NaN, the
    // one value unequal to itself. The clamp takes care of infinities and keeps later casts to int
    // in range: a volume of 1e9 becomes 1.27e9, which still fits.
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    return end == text.c_str() || !(value == value) ? 0.0 : std::clamp(value, -1e9, 1e9);
}

// Semitones of each step above the C of its octave, indexed by the result of stepOf: C is 0, E is
// 4, B is 11.
constexpr int kStepSemitones[7] = {0, 2, 4, 5, 7, 9, 11};

int stepOf(const CString& text)
{
    // Counting starts at C because octave numbers change there, so step and octave combine without
    // a correction. A lower-case letter or a longer text gives -1. The test of *at is needed
    // because strchr also finds the terminating zero, for a text whose one character is zero.
    static const char* const kSteps = "CDEFGAB";
    if (text.GetLength() != 1)
        return -1;
    const char* at = std::strchr(kSteps, text[0]);
    return at && *at ? static_cast<int>(at - kSteps) : -1;
}

// The reverse of reading an accidental: the sign that raises or lowers a natural by this many
// semitones. Zero and values outside -2 to 2 give the natural; keepAlter passes alters that were
// clamped to that range when the note was read.
std::uint8_t accidentalOfAlter(int alter)
{
    switch (alter) {
    case -2:
        return vl::kDoubleFlat;
    case -1:
        return vl::kFlat;
    case 1:
        return vl::kSharp;
    case 2:
        return vl::kDoubleSharp;
    default:
        return vl::kNatural;
    }
}

// "G on line 1, two octaves down" and the like, for messages.
CString clefName(const CString& sign, int line, int octaveChange)
{
    // The index is the octave change plus 3, so -2 picks entry 1, "two octaves down". The clamp
    // uses the same bounds as MapClef, so that the message describes the clef that was looked up.
    // The empty middle entry is skipped by the test for 0.
    static const char* const kOctaves[] = {"three octaves down", "two octaves down", "an octave down",  "",
                                           "an octave up",       "two octaves up",   "three octaves up"};
    std::string text = sign.str() + " on line " + std::to_string(line);
    if (octaveChange != 0)
        text += std::string(", ") + kOctaves[std::clamp(octaveChange, -3, 3) + 3];
    return CString(text);
}

// Where a mark stands: -1 above, 1 below, or by the engraver's rule when the file does not say.
std::int8_t importMarkSide(const CVLXmlElement* element, std::int8_t otherwise)
{
    // A placement with some other value counts as none. The caller chooses what that means: the
    // side the ornaments take by default, or the marker that leaves the decision to
    // applyMarkSides.
    CString placement;
    if (getAttribute(element, "placement", placement) && (placement == "above" || placement == "below"))
        return placement == "above" ? -1 : 1;
    return otherwise;
}

// The pattern must be a literal that takes a string first and, if it has a second field, a long
// long; a pattern with %s alone ignores the number. Longer text is cut to fit the buffer, so a
// very long element name shortens the message and does no more.
CString format(const char* pattern, const char* a, long long b = 0)
{
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, pattern, a, b);
    return CString(buffer);
}

} // namespace

CMusicXmlImport::CMusicXmlImport(CScore* score, IProgressSink* progress)
    : m_score(score), m_progress(progress)
{
}

// run releases the held staves itself, and the list is then empty here. The call covers an object
// that goes away while staves are still held.
CMusicXmlImport::~CMusicXmlImport()
{
    releaseStaves();
}

void CMusicXmlImport::releaseStaves()
{
    // Each staff in the list was held once, by getStaffEntry, and gets one release here. Clearing
    // the list afterwards makes a second call do nothing, which keeps holds and releases paired
    // when both run and the destructor come by.
    for (CStaff* staff : m_heldStaves)
        CSpannerRebuildHold::Release(staff);
    m_heldStaves.clear();
}

// --- Value readers -----------------------------------------------------------------------------------

int CMusicXmlImport::ParseInt(const char* text)
{
    // Reads the leading integer and ignores what follows: " 12.7" gives 12, "+3" gives 3, and text
    // without digits gives 0. Callers that must tell a real 0 from nonsense have to check the
    // range they expect, as the readers of staves, voices and verses do.
    while (*text && std::isspace(static_cast<unsigned char>(*text)))
        ++text;
    bool negative = false;
    if (*text == '+' || *text == '-')
        negative = *text++ == '-';
    // The running value stops at INT_MAX + 1, so a number of any length cannot overflow 64 bits.
    // One above INT_MAX is needed so that -2147483648 can still be reached; a positive 99999999999
    // is brought back to 2147483647 by the clamp at the end.
    std::int64_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text)
        value = std::min<std::int64_t>(value * 10 + (*text - '0'), std::int64_t(INT_MAX) + 1);
    value = negative ? -value : value;
    return static_cast<int>(std::clamp<std::int64_t>(value, INT_MIN, INT_MAX));
}

bool CMusicXmlImport::ReadText(const CVLXmlElement* element, CString& text)
{
    // The text is replaced even when the result is false, and is then empty.
    text = trimmedText(element);
    return !text.IsEmpty();
}

bool CMusicXmlImport::ReadInt(const CVLXmlElement* element, int& value)
{
    // Blank text leaves the value alone and gives false, so a default set by the caller stands.
    // Text that is no number gives true and 0. Callers that ignore the result therefore need a
    // range test that covers 0 as well.
    const CString text = trimmedText(element);
    if (text.IsEmpty())
        return false;
    value = ParseInt(text.c_str());
    return true;
}

// Codes grow as notes get shorter, 4 being the quarter. Values beyond the score's range share its
// last codes: a long takes the breve's 1 and a 256th the 128th's 9. A type that is not in the
// table, such as "maxima" or "512th", gives 0, and readNote then works the code out from the
// duration.
int CMusicXmlImport::TypeToCode(const CString& type)
{
    static const struct
    {
        const char* text;
        int code;
    } kTypes[] = {{"long", 1}, {"breve", 1}, {"whole", 2}, {"half", 3},  {"quarter", 4}, {"eighth", 5},
                  {"16th", 6}, {"32nd", 7},  {"64th", 8},  {"128th", 9}, {"256th", 9}};
    for (const auto& entry : kTypes)
        if (type == entry.text)
            return entry.code;
    return 0;
}

// Turns a length into a note value when the file names none. The length is measured in quarters
// and takes the first row it reaches from the top, so it rounds down: a duration of 3 with 2
// divisions is 1.5 quarters and gives code 4 with one dot. The rows have to stay in falling order.
// Without valid divisions the ratio is 0 and the result is the shortest value.
void CMusicXmlImport::DurationToCode(std::int64_t duration, int divisions, int& code, int& dots)
{
    static const struct
    {
        double bound;
        int code, dots;
    } kRows[] = {{8, 1, 0},   {6, 2, 1}, {4, 2, 0},   {3.5, 3, 2},  {3, 3, 1},     {2, 3, 0},
                 {1.5, 4, 1}, {1, 4, 0}, {0.5, 5, 0}, {0.25, 6, 0}, {0.125, 7, 0}, {0.0625, 8, 0}};
    const double r = divisions > 0 ? double(duration) / divisions : 0.0;
    for (const auto& row : kRows)
        if (r >= row.bound) {
            code = row.code, dots = row.dots;
            return;
        }
    code = 9, dots = 0;
}

int CMusicXmlImport::LineStyleOf(const CString& lineType)
{
    // 0 is the plain line. Styles the score does not draw, such as "wavy", end up there too, and
    // takeTies stores a style only when it is not 0.
    return lineType == "dashed" ? CArcChunkData::kDashed : lineType == "dotted" ? CArcChunkData::kDotted : 0;
}

std::uint8_t CMusicXmlImport::AccidentalCode(const CString& text)
{
    // Signs that carry a precautionary natural lose it, since the score's code names the resulting
    // sharp or flat alone. Unknown signs give kNoAccidental. readNote keeps a separate flag that a
    // sign was written, so that keepAlter can still report a sign the pitch contradicts.
    if (text == "sharp" || text == "natural-sharp")
        return vl::kSharp;
    if (text == "flat" || text == "natural-flat")
        return vl::kFlat;
    if (text == "natural")
        return vl::kNatural;
    if (text == "double-sharp" || text == "sharp-sharp")
        return vl::kDoubleSharp;
    if (text == "flat-flat")
        return vl::kDoubleFlat;
    return vl::kNoAccidental;
}

CMusicXmlClef CMusicXmlImport::MapClef(const CString& sign, int line, int octaveChange)
{
    if (sign == "percussion")
        return {CClefChunk::kPercussion, true, false};
    if (sign == "TAB")
        return {CClefChunk::kTablature, true, false};
    // A clef without a symbol reads as a treble clef.
    if (sign == "none")
        return {CClefChunk::kTreble, false, true};
    // The score's clefs by sign, each with the step of middle C above the bottom line.
    struct Known
    {
        std::int32_t kind;
        int middleC;
    };
    static const Known kG[] = {
        {CClefChunk::kTreble, -2}, {CClefChunk::kTrebleOctaveUp, -9}, {CClefChunk::kTrebleOctaveDown, 5}};
    static const Known kF[] = {
        {CClefChunk::kBass, 10}, {CClefChunk::kBassOctaveUp, 3}, {CClefChunk::kBassOctaveDown, 17}};
    static const Known kC[] = {
        {CClefChunk::kMezzoSoprano, 2}, {CClefChunk::kAlto, 4}, {CClefChunk::kTenor, 6}};
    // Each of the three tables has three rows, and the search below runs over indices 1 and 2
    // after starting at row 0. A fourth clef for a sign needs that loop changed too. The search
    // stays inside the table of the file's sign, so a G clef does not turn into a C clef that
    // happens to be nearer.
    const Known* known = kG;
    int middleC = 0;
    if (sign == "F") {
        known = kF;
        middleC = (line - 1) * 2 + 4;
    } else if (sign == "C") {
        known = kC;
        middleC = (line - 1) * 2;
    } else if (sign == "G") {
        middleC = (line - 1) * 2 - 4;
    } else {
        // A sign the format may add reads as a treble clef.
        return {CClefChunk::kTreble, false, false};
    }
    middleC -= 7 * std::clamp(octaveChange, -3, 3);
    // The clef the score has that puts middle C nearest: the notes keep their pitches on it.
    const Known* best = known;
    for (int i = 1; i < 3; ++i)
        if (std::abs(known[i].middleC - middleC) < std::abs(best->middleC - middleC))
            best = known + i;
    const bool exact = best->middleC == middleC;
    return {best->kind, exact, false};
}

int CMusicXmlImport::ClefKind(const CString& sign, int line, int octaveChange)
{
    return MapClef(sign, line, octaveChange).kind;
}

int CMusicXmlImport::PercussionPosition(int lines, int step, int octave)
{
    // The word counts one per step and seven per octave, from a base that depends on the number of
    // staff lines. On five lines, step 0 in octave 4 gives 32738 + 28 + 0 = 32766, and the step
    // above it 32767. Line counts without a case of their own keep the base set here.
    int base = 32740;
    switch (lines) {
    case 5:
        base = 32738;
        break;
    case 4:
        base = 32739;
        break;
    case 3:
    case 1:
        base = 32742;
        break;
    case 2:
        base = 32744;
        break;
    default:
        break;
    }
    return base + 7 * octave + step;
}

// Gives 0 for a name without a symbol of its own, and createDynamics then asks
// NearestDynamicsKind. Names softer than "ppp" all take kind 13 and names louder than "fff" all
// take 14, so these are shown as the same mark without a warning.
int CMusicXmlImport::DynamicsKind(const CString& name)
{
    static const struct
    {
        const char* name;
        int kind;
    } kKinds[] = {{"ppp", 3},    {"pp", 4},      {"p", 5},     {"mp", 6},     {"mf", 7},      {"f", 8},
                  {"ff", 9},     {"fff", 10},    {"pppp", 13}, {"ppppp", 13}, {"pppppp", 13}, {"ffff", 14},
                  {"fffff", 14}, {"ffffff", 14}, {"fp", 15},   {"sf", 11},    {"sfz", 12}};
    for (const auto& entry : kKinds)
        if (name == entry.name)
            return entry.kind;
    return 0;
}

// Asked after DynamicsKind has found nothing, so the two tables must not share a name: an entry in
// both would never be reached here. createDynamics keeps the file's letters on the mark and uses
// the kind found here for how it plays.
int CMusicXmlImport::NearestDynamicsKind(const CString& name)
{
    // Forzati play as the sforzando, the sudden drops as fp, "poco forte" as mf and "niente" as the
    // softest the score has.
    static const struct
    {
        const char* name;
        int kind;
    } kKinds[] = {{"fz", 12},   {"sffz", 12}, {"rfz", 12}, {"rf", 11}, {"sfp", 15},
                  {"sfpp", 15}, {"sfzp", 15}, {"fzp", 15}, {"pf", 7},  {"n", 13}};
    for (const auto& entry : kKinds)
        if (name == entry.name)
            return entry.kind;
    return 0;
}

int CMusicXmlImport::JumpKindOfWords(const CString& words)
{
    // Compared by their letters alone: "D.C. al Fine", "D. C. al fine" and "Da Capo al Fine" are one.
    std::string letters;
    for (const char c : words.str())
        if (std::isalpha(static_cast<unsigned char>(c)))
            letters += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The letters must match a whole entry, so "D.C. al Fine" becomes "dcalfine" and is found,
    // while "poco a poco al Fine" is not and stays ordinary words. Digits are dropped like
    // punctuation: "To Coda 1" reads as "tocoda". New entries have to be written in lower case
    // without spaces, or they cannot match.
    static const struct
    {
        const char* letters;
        int kind;
    } kKinds[] = {{"dcalcoda", CJumpChunk::kDaCapoAlCoda},
                  {"dacapoalcoda", CJumpChunk::kDaCapoAlCoda},
                  {"dsalcoda", CJumpChunk::kDalSegnoAlCoda},
                  {"dalsegnoalcoda", CJumpChunk::kDalSegnoAlCoda},
                  {"dcalfine", CJumpChunk::kDaCapoAlFine},
                  {"dacapoalfine", CJumpChunk::kDaCapoAlFine},
                  {"dcalsegno", CJumpChunk::kDaCapoAlSegno},
                  {"dacapoalsegno", CJumpChunk::kDaCapoAlSegno},
                  {"fine", CJumpChunk::kFine},
                  {"dsalfine", CJumpChunk::kDalSegnoAlFine},
                  {"dalsegnoalfine", CJumpChunk::kDalSegnoAlFine},
                  {"tocoda", CJumpChunk::kToCoda},
                  {"dc", CJumpChunk::kDaCapo},
                  {"dacapo", CJumpChunk::kDaCapo},
                  {"ds", CJumpChunk::kDalSegno},
                  {"dalsegno", CJumpChunk::kDalSegno}};
    for (const auto& entry : kKinds)
        if (letters == entry.letters)
            return entry.kind;
    return 0;
}

// --- Driver ------------------------------------------------------------------------------------------

void CMusicXmlImport::warn(const CString& what)
{
    // The warning carries the number of the measure being read. Warnings are texts the import goes
    // on from; what stops it goes through fail instead.
    m_warnings.Add(what, m_measureNumber);
}

// Keeps the first cause, because a failure passes up through several callers and a later, vaguer
// message must not hide it. It gives false each time, so that a reader can end with "return
// fail(...)".
bool CMusicXmlImport::fail(const CString& cause)
{
    if (m_error.IsEmpty())
        m_error = m_fileName + ": " + cause;
    return false;
}

// Gives true when the reading may go on. Cancelling is reported as a failure with a message of its
// own, so the loops need just one flag. They call it as "ok && step()", which leaves the progress
// alone once something has failed.
bool CMusicXmlImport::step()
{
    if (!m_progress)
        return true;
    m_progress->Step(1);
    return !m_progress->IsCancelled() || fail("the import was cancelled");
}

// The message names the part and measure being read. Checks made before any measure is reached
// empty m_measureNumber first, and the message then shows "?" in its place rather than the number
// of a measure from an earlier part.
bool CMusicXmlImport::refuse(const char* what, std::int64_t value)
{
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, "part %s, measure %s: %s %lld is out of range", m_partId.c_str(),
                  m_measureNumber.IsEmpty() ? "?" : m_measureNumber.c_str(), what,
                  static_cast<long long>(value));
    return fail(CString(buffer));
}

std::uint32_t CMusicXmlImport::newId()
{
    // Ids come from the transaction, which is set between its Begin and End in run. Nothing that
    // needs an id can be called outside that span.
    return m_transaction->NewObjectId();
}

bool CMusicXmlImport::Import(CUndoTransaction* transaction, const char* path)
{
    // Set before anything can fail, since fail puts the name in front of its message.
    m_fileName = path;
    // A compressed file is told by its first bytes, whatever its name.
    if (CMusicXmlArchive::IsArchive(path)) {
        // A compressed file is unpacked into memory and goes on through ImportBuffer, under the
        // path of the archive, so that messages name the file the user chose. The archive reader's
        // own error is taken over as it is, without the prefix that fail would add.
        std::string text;
        CString error;
        if (!CMusicXmlArchive::ReadScore(CString(path), text, error)) {
            m_error = error;
            return false;
        }
        return ImportBuffer(transaction, text.data(), text.size(), path);
    }
    CVLXmlDocument document;
    if (!document.ParseFile(path)) {
        // Failing to open or read the file has no place in the text to point at, so those two get
        // their own messages. The remaining errors report line and column, with a general text
        // where the parser gives none.
        const CVLXmlParseError& error = document.GetParseError();
        switch (error.kind) {
        case CVLXmlParseError::CannotOpen:
            return fail("the file cannot be opened");
        case CVLXmlParseError::ReadError:
            return fail("the file cannot be read");
        default:
            break;
        }
        char buffer[512];
        std::snprintf(buffer, sizeof buffer, "line %d, column %d: %s", error.line, error.column,
                      error.message.IsEmpty() ? "the XML is not well formed" : error.message.c_str());
        return fail(CString(buffer));
    }
    return run(transaction, document.GetRoot());
}

bool CMusicXmlImport::ImportBuffer(CUndoTransaction* transaction, const char* data, std::size_t size,
                                   const char* name)
{
    // Takes a document that is already in memory. The parsed document lives in this function, and
    // the readers keep pointers to its elements while run is working, so run has to finish before
    // it is destroyed. Nothing kept in members afterwards may point into the XML.
    m_fileName = name;
    CVLXmlDocument document;
    if (!document.ParseBuffer(data, size)) {
        const CVLXmlParseError& error = document.GetParseError();
        char buffer[512];
        std::snprintf(buffer, sizeof buffer, "line %d, column %d: %s", error.line, error.column,
                      error.message.IsEmpty() ? "the XML is not well formed" : error.message.c_str());
        return fail(CString(buffer));
    }
    return run(transaction, document.GetRoot());
}

// Checks the root before anything is made: a document of another form is refused without a part
// being added. Past that point there is no early return, so the transaction's Begin and End and
// the progress stage's begin and end stay paired when the reading fails.
bool CMusicXmlImport::run(CUndoTransaction* transaction, const CVLXmlElement* root)
{
    if (!root)
        return fail("the file holds no element");
    if (!is(root, "score-partwise"))
        return fail(format("the root element is <%s>, not <score-partwise>", root->GetName().c_str()));
    m_transaction = transaction;
    transaction->Begin(0);
    // Two steps: one for the reading and one for finish. The parts and their measures run in
    // nested stages inside the first.
    if (m_progress)
        m_progress->BeginStage(2);
    createPart();
    bool ok = readScorePartwise(root);
    // The holds taken while the staves were made end here, whether the reading went well or not.
    // finish needs the staves' spanners in order before it starts and takes fresh holds around the
    // spacing.
    releaseStaves();
    // A document can be read without an error and still hold no music, for instance when no part
    // has an id that the list names. That counts as a failure, so the user does not get an empty
    // score.
    if (ok && m_measuresRead == 0)
        ok = fail("the file holds no measure of a listed part");
    if (m_progress)
        m_progress->Step(1);
    if (ok)
        finish();
    if (m_progress) {
        m_progress->Step(1);
        m_progress->EndStage();
    }
    transaction->End();
    m_transaction = nullptr;
    return ok;
}

// Makes the single part that takes in all parts of the file, each as one or more staves. The ids
// are drawn in a fixed order, grid objects after the part, so the same file gives the same ids.
void CMusicXmlImport::createPart()
{
    m_part = new CPart(newId());
    const std::uint32_t staffId = newId(), systemId = newId(), measureId = newId(), startId = newId(),
                        endId = newId();
    m_part->GetSystemManager().InitWithIds(staffId, systemId, measureId, startId, endId);
    m_part->GetPageTemplates().SetLayoutMode(1);
    m_score->AddPart(m_part);
    CSystem* first = m_part->GetSystemManager().GetSystem(0);
    first->SetParam(1, 9144);
    first->SetParam(3, -2286);
    // The new grid already has a staff. The first staff entry takes it over instead of creating
    // one, otherwise an empty staff would be left at the top or bottom of the score.
    m_firstStaffPending = true;
}

bool CMusicXmlImport::readScorePartwise(const CVLXmlElement* root)
{
    // The stage gets at least one step, so that a root without children does not start a stage of
    // length 0. The same is done for each part.
    if (m_progress)
        m_progress->BeginStage(std::max(root->GetChildCount(), 1));
    bool ok = true;
    // Children are taken in the file's order, and the part list has to come before the parts:
    // readPart looks up the record that the list made and passes over an id without one. Elements
    // that are neither go to readHeader, which picks out titles and composer and ignores the rest.
    for (const CVLXmlElement* child = root->GetFirstChild(); child && ok; child = child->GetNextSibling()) {
        if (is(child, "part-list"))
            ok = readPartList(child);
        else if (is(child, "part"))
            ok = readPart(child);
        else
            readHeader(child);
        ok = ok && step();
    }
    if (m_progress)
        m_progress->EndStage();
    return ok;
}

void CMusicXmlImport::readHeader(const CVLXmlElement* element)
{
    // The work's title before the movement's; the first composer named.
    CString text;
    // A work title is set whatever the score has, while a movement title fills an empty one. The
    // work's title wins in both orders of the two elements.
    if (is(element, "work")) {
        if (const CVLXmlElement* title = lastChild(element, "work-title"); title && ReadText(title, text))
            m_score->SetTitle(text);
    } else if (is(element, "movement-title")) {
        if (m_score->GetTitle().IsEmpty() && ReadText(element, text))
            m_score->SetTitle(text);
    } else if (is(element, "identification")) {
        // The score has one composer, so once it is set the further composers are passed over.
        // Creators of other types, such as lyricists, do not count.
        for (const CVLXmlElement* c = element->GetFirstChild(); c; c = c->GetNextSibling()) {
            CString type;
            if (is(c, "creator") && getAttribute(c, "type", type) && type == "composer" &&
                m_score->GetComposer().IsEmpty() && ReadText(c, text))
                m_score->SetComposer(text);
        }
    }
}

bool CMusicXmlImport::readPartList(const CVLXmlElement* list)
{
    // The first refused part ends the list. Children other than score-part, such as the groups of
    // parts, are passed over.
    for (const CVLXmlElement* child = list->GetFirstChild(); child; child = child->GetNextSibling())
        if (is(child, "score-part") && !readScorePart(child))
            return false;
    return true;
}

bool CMusicXmlImport::readScorePart(const CVLXmlElement* element)
{
    // A part name is optional: a score-part is a part by its id alone.
    if (static_cast<int>(m_records.size()) >= kMaxParts) {
        m_measureNumber.Empty();
        return refuse("the number of parts", std::int64_t(m_records.size()) + 1);
    }
    // The record is filled here and joins m_records at the end, so a part that is refused halfway
    // leaves no record behind. The records are held by pointer: readPart keeps a plain pointer to
    // one while it works.
    auto record = std::make_unique<CMusicXmlPartRecord>();
    getAttribute(element, "id", record->id);
    m_partId = record->id;
    // The first staff is made while the list is read. That gives the staves the order of the list,
    // not of the part elements, and gives a listed part a staff even if its music is missing from
    // the file. Further staves are added when a staves element or a staff number asks for them.
    if (!getStaffEntry(*record, 0))
        return false;
    for (const CVLXmlElement* child = element->GetFirstChild(); child; child = child->GetNextSibling()) {
        if (is(child, "part-name")) {
            // The name goes on the part's first staff. Staves added later have none yet; finish
            // copies name and abbreviation down to them.
            record->name = child->GetText();
            record->staves[0]->staff->SetName(record->name);
        } else if (is(child, "part-abbreviation")) {
            record->staves[0]->staff->SetAbbreviation(child->GetText());
        } else if (is(child, "score-instrument")) {
            // The instrument has to be entered before its MIDI values are read, since
            // readMidiInstrument fills entries that exist and creates none. The format places the
            // elements in that order.
            readScoreInstrument(*record, child);
        } else if (is(child, "midi-instrument")) {
            readMidiInstrument(*record, child);
        }
    }
    m_records.push_back(std::move(record));
    return true;
}

void CMusicXmlImport::readScoreInstrument(CMusicXmlPartRecord& record, const CVLXmlElement* element)
{
    // The name is expected as the first child. An instrument without one is not entered, and the
    // MIDI values given for its id are then passed over. When an id comes twice, the first entry
    // stands.
    CString id, name;
    if (!getAttribute(element, "id", id) || record.instruments.count(id))
        return;
    if (const CVLXmlElement* first = element->GetFirstChild(); first && ReadText(first, name)) {
        CMusicXmlInstrument instrument;
        instrument.name = name;
        record.instruments[id] = instrument;
    }
}

void CMusicXmlImport::readMidiInstrument(CMusicXmlPartRecord& record, const CVLXmlElement* element)
{
    CString id;
    if (!getAttribute(element, "id", id))
        return;
    auto found = record.instruments.find(id);
    if (found == record.instruments.end())
        return;
    CMusicXmlInstrument& instrument = found->second;
    for (const CVLXmlElement* child = element->GetFirstChild(); child; child = child->GetNextSibling()) {
        CString text;
        if (!ReadText(child, text))
            continue;
        const int value = ParseInt(text.c_str());
        if (is(child, "midi-channel")) {
            // Channels outside 1..16 and programs outside 1..128 are no MIDI values: ignored.
            if (value >= 1 && value <= 16)
                instrument.channel = value - 1;
        } else if (is(child, "midi-program")) {
            // The file counts programs from 1 and MIDI from 0, so program 1 is stored as 0.
            // Channels are shifted in the same way. A value out of range leaves the instrument's
            // default.
            if (value >= 1 && value <= 128)
                instrument.program = value - 1;
        } else if (is(child, "volume")) {
            // The file gives percent: 80 becomes 80 * 127 * 0.01 = 101.6 and is cut to 101. The
            // clamp comes after the cast, which is in range because parseReal bounds the number.
            instrument.volume = std::clamp(static_cast<int>(parseReal(text) * 127 * 0.01), 0, 127);
        } else if (is(child, "pan")) {
            // The file gives pan in degrees, with 0 in the middle and 90 to either side: 0 becomes
            // 63.5 and is cut to 63, and 180, which lies behind the listener, ends at 127 through
            // the clamp.
            instrument.pan =
                std::clamp(static_cast<int>(parseReal(text) * 0.7055555555555556 + 63.5), 0, 127);
        } else if (is(child, "midi-unpitched")) {
            // An instrument with an unpitched key is a single drum. It leaves the list of
            // instruments, so that it is not given to a voice as its sound, and stays known by its
            // key alone. The key is kept as the file counts it, from 1; readNote subtracts one.
            // Erasing the entry also ends the life of the references taken above, which is why the
            // function has to return at once.
            record.unpitchedKeys[id] = value;
            record.instruments.erase(found);
            return;
        }
    }
}

bool CMusicXmlImport::readPart(const CVLXmlElement* element)
{
    CString id;
    // A part without an id, without children or without a record is passed over and does not fail
    // the import; if no part is left at all, run reports it.
    if (!getAttribute(element, "id", id) || !element->GetFirstChild())
        return true;
    CMusicXmlPartRecord* record = nullptr;
    for (const auto& r : m_records)
        if (r->id == id) {
            record = r.get();
            break;
        }
    if (!record)
        return true;
    m_partId = id;
    // Staff display and staff lines start from their defaults in each part. Beams, ties, lyric
    // extenders, trills, dashes, glissandi and tremolos run across barlines within a part, but the
    // open ones point to notes on the staves of the part before and must not be closed by a note
    // in this one.
    m_staffShown = true;
    m_staffLines = 5;
    m_openBeams.clear();
    m_openTies.clear();
    m_openExtenders.clear();
    m_tieStyles.clear();
    m_pendingKeys.clear();
    m_trillSlots = {};
    m_dashSlots = {};
    m_glissandoSlots = {};
    m_openTremolos.clear();
    // A part of more measures than the import builds is refused before any is built.
    std::int64_t measures = 0;
    for (const CVLXmlElement* child = element->GetFirstChild(); child; child = child->GetNextSibling())
        measures += is(child, "measure") ? 1 : 0;
    if (measures > kMaxMeasures) {
        // The limit concerns the part as a whole, so no measure is named in the message.
        m_measureNumber.Empty();
        return refuse("the number of measures", measures);
    }
    if (m_progress)
        m_progress->BeginStage(std::max(element->GetChildCount(), 1));
    // Counts the measure elements from 0 and serves as the index of the system they are written
    // to. The printed number is used for messages alone. Measures of different parts therefore
    // line up by their order, however the file numbers them.
    int index = 0;
    bool ok = true;
    for (const CVLXmlElement* child = element->GetFirstChild(); child && ok;
         child = child->GetNextSibling()) {
        if (is(child, "measure")) {
            m_measureNumber.Empty();
            getAttribute(child, "number", m_measureNumber);
            CString implicit;
            if (index == 0 && record == m_records.front().get())
                m_openingPickup = getAttribute(child, "implicit", implicit) && implicit == "yes";
            ok = readMeasure(child, index++, *record);
            ++m_measuresRead;
        }
        ok = ok && step();
    }
    // Runs before the next part is read, while the open slots still belong to this part's staves,
    // and also after a failure, so that no slot stays open.
    closeOctaveLines();
    // Voices that no note bound play the first instrument in the order of the ids.
    if (ok && !record->instruments.empty())
        for (const auto& entry : record->staves)
            for (int voice = 0; voice < 4; ++voice)
                if (!entry->voices[std::size_t(voice)])
                    applyInstrument(entry->staff, voice, record->instruments.begin()->second);
    if (m_progress)
        m_progress->EndStage();
    return ok;
}

void CMusicXmlImport::applyInstrument(CStaff* staff, int voice, const CMusicXmlInstrument& values)
{
    // A staff or voice without an instrument is passed over. An empty name leaves the name the
    // score gave, while channel, program, volume and pan are written in any case, from the file or
    // from the defaults of the entry.
    CMidiInstrument* instrument = staff ? staff->GetVoiceInstrument(voice) : nullptr;
    if (!instrument)
        return;
    if (!values.name.IsEmpty())
        instrument->SetName(values.name);
    instrument->SetChannel(std::uint8_t(values.channel));
    instrument->SetProgram(std::uint8_t(values.program));
    instrument->SetVolume(values.volume);
    instrument->SetPan(values.pan);
}

void CMusicXmlImport::finish()
{
    // The passes below build on each other. Bar numbers come before the pickup shift, and pitches
    // and times before the beaming. The spacing comes after those passes, and the slurs, tuplets
    // and line anchors are put right after the spacing has moved the columns under them.
    CSystemManager& grid = m_part->GetSystemManager();
    for (const auto& record : m_records) {
        if (record->staves.size() < 2)
            continue;
        // The staves of one part, such as a piano's two, are joined as a grand staff. Each gets
        // the common flag on top of what it has, the first and last also the flags that open and
        // close the group. A part of one staff is passed over above.
        CStaff* first = record->staves.front()->staff;
        for (const auto& entry : record->staves) {
            std::uint32_t flags = entry->staff->GetGroupingFlags() | CStaff::kGrand;
            if (entry->staff == first)
                flags |= CStaff::kGrandBegin;
            if (entry == record->staves.back())
                flags |= CStaff::kGrandEnd;
            entry->staff->SetGroupingFlags(flags);
            if (entry->staff != first) {
                entry->staff->SetName(first->GetName());
                entry->staff->SetAbbreviation(first->GetAbbreviation());
            }
        }
    }
    grid.Renumber();
    // The first page heads the music with the file's title and composer.
    m_part->SetParam(0, m_score->GetTitle().IsEmpty() ? 0 : 1);
    // Title and composer are switched on by the same rule: an empty text switches its line off, so
    // that no empty heading is shown.
    m_part->SetParam(1, m_score->GetComposer().IsEmpty() ? 0 : 1);
    // A file that opens with a pickup counts it as measure 0: every number one less.
    if (m_openingPickup)
        for (int y = 0; y < grid.GetSystemCount(); ++y)
            for (CBarlineChunk* barline : {y == 0 ? grid.GetSystem(y)->GetStartBarline() : nullptr,
                                           grid.GetSystem(y)->GetEndBarline()})
                if (barline)
                    barline->SetBarNumber(barline->GetBarNumber() - 1);
    // Runs once all parts are in, because staves were added and keys created in between. The pitch
    // pass after it reads those signatures to tell which notes are sharp or flat without a sign.
    grid.RelinkStaffSignatures();
    for (int y = 0; y < grid.GetSystemCount(); ++y)
        for (int s = 0; s < grid.GetStaffCount(); ++s)
            if (CMeasure* measure = grid.GetSystem(y)->GetMeasureAt(s))
                measure->RecomputePitches();
    grid.ComputeEventTimes();
    beamUnbeamedParts();
    // The order of these two matters: the sides of marks depend on which way the stems point, and
    // the stems the file left open get their direction here. Marks whose side the file names are
    // not touched by either pass.
    applyStemRule();
    applyMarkSides();
    raiseJumpsOverVoltas();
    // Spacing moves the columns but not the slurs' anchors: each slur keeps the stems it was made over.
    std::vector<std::pair<CStemChunk*, CStemChunk*>> slurEnds;
    // The list of ends runs parallel to m_slursMade and is read by the same index after the
    // spacing, so nothing may add or remove slurs in between. A slur that has no stems gets a pair
    // of nulls and keeps its anchors where they are.
    for (CSlurChunkData* slur : m_slursMade) {
        const std::vector<CStemChunk*>& stems = slur->GetStems();
        slurEnds.emplace_back(stems.empty() ? nullptr : stems.front(),
                              stems.empty() ? nullptr : stems.back());
    }
    // Spaced, then a quarter wider and spaced again: imported music is dense, the room reads better.
    // Each dynamics mark the spacing moves would relink its whole staff: held, each staff relinks once.
    for (int i = 0; i < grid.GetStaffCount(); ++i)
        CSpannerRebuildHold::Hold(grid.GetStaff(i));
    // Spacing leaves the line spanners' anchors where they were: each goes back beside its columns.
    const std::vector<AnchorPlace> anchors = placeAnchors();
    {
        // Spacing keeps every measure's order, so its pitches, chords and times stand as the passes above
        // left them: each column it moves would run its measure's pitch pass and timing again. Held, each
        // runs once.
        vl::EventTimesHold times;
        // Declared after the timing hold, so it ends first at the closing brace: the pitches are
        // settled before the times. The block has to close before restoreAnchors, which reads the
        // new columns.
        vl::PitchPassHold pitches;
        for (int y = 0; y < grid.GetSystemCount(); ++y)
            grid.GetSystem(y)->Respace(m_transaction);
        for (int y = 0; y < grid.GetSystemCount(); ++y) {
            CSystem* system = grid.GetSystem(y);
            // The product is formed in 64 bits before the division, so a wide system does not
            // overflow: a width of 8000 becomes 8000 * 125 / 100 = 10000. Dividing first would
            // lose the remainder.
            system->Resize(m_transaction, LONG(std::int64_t(system->GetNominalWidth()) * 125 / 100));
        }
        for (int y = 0; y < grid.GetSystemCount(); ++y)
            grid.GetSystem(y)->Respace(m_transaction);
    }
    // The anchors go back while the staves are still held. The releases that follow then relink
    // each staff with its lines already in place.
    restoreAnchors(anchors);
    for (int i = 0; i < grid.GetStaffCount(); ++i)
        CSpannerRebuildHold::Release(grid.GetStaff(i));
    // Spacing moved the columns: each tuplet's anchors go back around the notes it holds, so that a
    // later collection finds the same notes.
    std::vector<CTupletChunkData*> tuplets;
    // The tuplets are gathered before any is changed, so that the loop below, which moves anchors
    // and collects again, does not walk a staff's own list of spanners meanwhile.
    for (int i = 0; i < grid.GetStaffCount(); ++i)
        for (CLongChunkData* spanner : grid.GetStaff(i)->GetSpanners())
            if (auto* tuplet = dynamic_cast<CTupletChunkData*>(spanner))
                tuplets.push_back(tuplet);
    for (CTupletChunkData* tuplet : tuplets) {
        // A reference to the tuplet's own list, which CollectElements refreshes at the end of the
        // pass. First and last are therefore worked out before that call, and the list is not used
        // after it.
        const std::vector<CDurationChunk*>& elements = tuplet->GetElements();
        CLongChunkEnd* begin = tuplet->GetBeginAnchor();
        CLongChunkEnd* end = tuplet->GetEndAnchor();
        if (elements.empty() || !begin || !end)
            continue;
        // Starting from the largest and the smallest value lets the first element set both. For
        // elements at 8191, 16383 and 24575 the anchors go to 8190 and 24576, one unit outside on
        // either side. The elements need not be in order.
        std::uint32_t first = UINT32_MAX, last = 0;
        for (const CDurationChunk* element : elements) {
            first = std::min(first, element->GetPosition());
            last = std::max(last, element->GetPosition());
        }
        begin->MoveTo(m_transaction, first > 0 ? first - 1 : 0);
        end->MoveTo(m_transaction, std::min<std::uint32_t>(last + 1, 32768));
        tuplet->CollectElements();
        tuplet->PlaceBracket(m_transaction);
    }
    // Timed again, because the tuplets have just collected their notes anew and a tuplet changes
    // how long its notes sound.
    grid.ComputeEventTimes();
    for (std::size_t i = 0; i < m_slursMade.size(); ++i) {
        CSlurChunkData* slur = m_slursMade[i];
        const auto [first, last] = slurEnds[i];
        CLongChunkEnd* begin = slur->GetBeginAnchor();
        CLongChunkEnd* end = slur->GetEndAnchor();
        // The anchors follow the stems when both still stand in the stems' own measures. A slur
        // that ends on another staff has its end anchor in the starting staff, where the stem's
        // measure does not match, so its anchors are left. The slur is drawn again around its
        // notes in both cases, on the side it already has.
        if (first && last && begin && end && begin->GetMeasure() == first->GetMeasure() &&
            end->GetMeasure() == last->GetMeasure()) {
            begin->MoveTo(m_transaction, first->GetPosition() > 0 ? first->GetPosition() - 1 : 0);
            end->MoveTo(m_transaction, std::min<std::uint32_t>(last->GetPosition() + 1, 32768));
            slur->CollectStems();
        }
        slur->PlaceAroundNotes(m_transaction, slur->IsBelow());
    }
}

std::vector<CMusicXmlImport::AnchorPlace> CMusicXmlImport::placeAnchors() const
{
    // Slurs and tuplets are placed again around their own notes; these kinds keep their columns.
    static constexpr std::uint32_t kTags[] = {vl::makeTag("dyn["), vl::makeTag("dyn]"), vl::makeTag("cre["),
                                              vl::makeTag("cre]"), vl::makeTag("al8["), vl::makeTag("al8]"),
                                              vl::makeTag("tri["), vl::makeTag("tri]")};
    std::vector<AnchorPlace> places;
    // Takes down, for each line anchor, its position and the columns on either side of it before
    // the spacing. It has to run before the first Respace; restoreAnchors compares these old
    // values with the columns' new ones.
    const CSystemManager& grid = m_part->GetSystemManager();
    for (int i = 0; i < grid.GetStaffCount(); ++i) {
        const CStaff* staff = grid.GetStaff(i);
        for (int m = 0; m < staff->GetMeasureCount(); ++m) {
            const CMeasure* measure = staff->GetMeasureAt(m);
            if (!measure)
                continue;
            std::vector<CVerticalEventChunk*> events;
            for (CMeasureChunk* chunk : measure->GetChunks()) {
                const std::uint32_t tag = chunk->GetTag();
                if (std::find(std::begin(kTags), std::end(kTags), tag) == std::end(kTags))
                    continue;
                // The columns are fetched when a measure shows its first such anchor, since most
                // measures need none of this.
                if (events.empty())
                    events = measure->GetVerticalEvents();
                // With no column before or after, the pointers stay null and the measure's own
                // ends, 0 and kMeasureScale, stand in for the positions. The cast holds for the
                // tags in the list above, which name the two ends of line spanners; a tag added
                // there must be of such an end too.
                AnchorPlace place{static_cast<CLongChunkEnd*>(chunk),
                                  nullptr,
                                  nullptr,
                                  chunk->GetPosition(),
                                  0,
                                  kMeasureScale};
                // The columns come in rising order: the last one at or before the anchor wins as
                // "before", and the first one past it is kept as "after". A column exactly at the
                // anchor counts as before.
                for (const CVerticalEventChunk* event : events) {
                    if (event->GetPosition() <= place.position) {
                        place.before = event;
                        place.beforePosition = event->GetPosition();
                    } else if (!place.after) {
                        place.after = event;
                        place.afterPosition = event->GetPosition();
                    }
                }
                places.push_back(place);
            }
        }
    }
    return places;
}

void CMusicXmlImport::restoreAnchors(const std::vector<AnchorPlace>& places)
{
    std::set<CLongChunkData*> moved;
    for (const AnchorPlace& place : places) {
        // Take an anchor at 12000 between columns at 8000 and 16000 that moved to 10000 and 20000.
        // It stood halfway, so it goes to 10000 + 4000 * 10000 / 8000 = 15000. An anchor at 15999
        // keeps its distance of 1 and goes to 19999. The neighbour after is tested first, so an
        // anchor close to both follows the later one.
        const std::int64_t oldBefore = place.beforePosition, oldAfter = place.afterPosition;
        const std::int64_t newBefore = place.before ? place.before->GetPosition() : 0;
        const std::int64_t newAfter = place.after ? place.after->GetPosition() : kMeasureScale;
        const std::int64_t at = place.position;
        std::int64_t to = 0;
        // An anchor that stands just before or just after a column keeps that distance to it; one in a
        // gap keeps its share of the gap.
        if (place.after && oldAfter - at <= 1)
            to = newAfter - (oldAfter - at);
        else if (place.before && at - oldBefore <= 1)
            to = newBefore + (at - oldBefore);
        else
            to = newBefore +
                 (at - oldBefore) * (newAfter - newBefore) / std::max<std::int64_t>(oldAfter - oldBefore, 1);
        // Anchors whose place did not change are left alone. The spanners of those that moved go
        // into a set, so that a line whose two ends both moved is rebuilt once, after all its
        // anchors are in place.
        to = std::clamp<std::int64_t>(to, 0, kMeasureScale);
        if (to != at && place.anchor->MoveTo(m_transaction, std::uint32_t(to)))
            if (CLongChunkData* data = place.anchor->GetData())
                moved.insert(data);
    }
    for (CLongChunkData* data : moved)
        data->Rebuild();
}

void CMusicXmlImport::beamUnbeamedParts()
{
    // A file that beams none of a part's notes leaves the beaming to the reader: the notes are beamed
    // by the time signature's beat groups, as a new entry would be.
    for (const auto& record : m_records) {
        // The flag is set by readNote on the first note with a beam element. A part with a single
        // beam in the file is taken to be beamed as its engraver wanted, and its other notes stay
        // unbeamed.
        if (record->beamed)
            continue;
        for (const auto& entry : record->staves) {
            CStaff* staff = entry ? entry->staff : nullptr;
            if (!staff)
                continue;
            // Each new beam is a spanner of the staff and would make it relink. Held, the staff
            // does that once, after all its measures.
            CSpannerRebuildHold::Hold(staff);
            for (int m = 0; m < staff->GetMeasureCount(); ++m)
                if (CMeasure* measure = staff->GetMeasureAt(m))
                    measure->AutoBeam(m_transaction);
            CSpannerRebuildHold::Release(staff);
        }
    }
}

void CMusicXmlImport::applyStemRule()
{
    // The part's own stems are walked, so that a stem the import let go of is never touched.
    const std::set<const CStemChunk*> undirected(m_stemsWithoutDirection.begin(),
                                                 m_stemsWithoutDirection.end());
    // The set built above serves for comparing addresses and nothing in it is followed; the stems
    // handed on come from the walk through the grid, which meets just those that still exist. All
    // are collected first and passed on in one call, so that the rule sees stems that share a beam
    // together.
    std::vector<CStemChunk*> stems;
    const CSystemManager& grid = m_part->GetSystemManager();
    for (int y = 0; y < grid.GetSystemCount(); ++y)
        for (int s = 0; s < grid.GetStaffCount(); ++s)
            if (const CMeasure* measure = grid.GetSystem(y)->GetMeasureAt(s))
                for (const CVerticalEventChunk* event : measure->GetVerticalEvents())
                    for (int slot = 0; slot < CVerticalEventChunk::kSlots; ++slot)
                        if (auto* stem = dynamic_cast<CStemChunk*>(event->GetVoiceElement(slot));
                            stem && undirected.count(stem) > 0)
                            stems.push_back(stem);
    vl::applyStemDirectionRule(m_transaction, stems);
}

// --- Grid --------------------------------------------------------------------------------------------

CSystem* CMusicXmlImport::getSystem(int index)
{
    CSystemManager& grid = m_part->GetSystemManager();
    // Systems are added at the end until the index exists, which in practice is one for each new
    // measure of the longest part so far. Later parts find the systems that earlier ones made and
    // add nothing until they run longer.
    while (grid.GetSystemCount() <= index)
        if (!grid.CreateSystem(m_transaction, grid.GetSystemCount(), false))
            return nullptr;
    return grid.GetSystem(index);
}

bool CMusicXmlImport::checkStaffNumber(std::int64_t number, int& index)
{
    // Staff numbers count from 1 in the file and the index from 0. Numbers below 1, from blank or
    // broken text, mean the first staff, while those above the limit stop the import. The index is
    // not written in that case.
    if (number > kMaxStavesPerPart)
        return refuse("the staff number", number);
    index = static_cast<int>(std::max<std::int64_t>(number, 1)) - 1;
    return true;
}

bool CMusicXmlImport::readStaffChild(const CVLXmlElement* element, int& index)
{
    // An element without a staff child, or with an empty one, belongs to the part's first staff.
    // False means that the number was refused and the message is already set.
    index = 0;
    const CVLXmlElement* staff = lastChild(element, "staff");
    int number = 1;
    return !staff || !ReadInt(staff, number) || checkStaffNumber(number, index);
}

CMusicXmlStaffEntry* CMusicXmlImport::getStaffEntry(CMusicXmlPartRecord& record, int index)
{
    // Out of range gives null without a message; the readers check numbers with checkStaffNumber
    // beforehand, which sets one.
    if (index < 0 || index >= kMaxStavesPerPart)
        return nullptr;
    CSystemManager& grid = m_part->GetSystemManager();
    // Makes the missing staves up to the index, so that a note on staff 3 of a part with one staff
    // creates the second as well and the entries have no gaps. The limit inside the loop counts
    // the staves of all parts together, beside the limit on a single part.
    while (static_cast<int>(record.staves.size()) <= index) {
        if (m_staffTotal >= kMaxStaves) {
            refuse("the number of staves", m_staffTotal + 1);
            return nullptr;
        }
        auto entry = std::make_unique<CMusicXmlStaffEntry>();
        if (m_firstStaffPending) {
            entry->staff = grid.GetStaff(0);
            m_firstStaffPending = false;
        } else {
            // A staff added to a part goes right below that part's last one, even when staves of
            // later parts exist already. Those move down, which is why the position is asked from
            // the staff at this moment and not remembered.
            const int at =
                record.staves.empty() ? grid.GetStaffCount() : record.staves.back()->staff->GetIndex() + 1;
            entry->staff = grid.CreateStaff(m_transaction, at);
        }
        if (!entry->staff)
            return nullptr;
        // A staff whose part names no clef reads in the treble clef; a clef the file names replaces it.
        if (CMeasure* first = entry->staff->GetMeasureAt(0); first && !first->GetClefAt(0))
            if (CClefChunk* clef = CClefChunk::CreateInMeasure(m_transaction, first, 0, newId()))
                clef->ChangeKind(m_transaction, CClefChunk::kTreble);
        // Adding notes and lines would relink the staff each time. The hold lasts until
        // releaseStaves, so each staff entered here must also go on that list.
        CSpannerRebuildHold::Hold(entry->staff);
        m_heldStaves.push_back(entry->staff);
        ++m_staffTotal;
        record.staves.push_back(std::move(entry));
    }
    // The entries are held by pointer and stay where they are when the list grows, so a caller may
    // keep this one while other staves are made.
    return record.staves[static_cast<std::size_t>(index)].get();
}

CMeasure* CMusicXmlImport::measureOf(CMusicXmlPartRecord& record, int staffIndex, int measureIndex)
{
    // Asking for a measure may create its staff. Null means that the staff was refused or the
    // measure is not there, and callers that need it give up with false.
    CMusicXmlStaffEntry* entry = getStaffEntry(record, staffIndex);
    return entry ? entry->staff->GetMeasureAt(measureIndex) : nullptr;
}

// --- Measures and attributes -------------------------------------------------------------------------

void CMusicXmlImport::computeMeasureLength()
{
    // The length of a full measure in divisions: 6/8 with 4 divisions to the quarter is 6 * 4 * 4
    // / 8 = 12. It has to be worked out again when either the divisions or the time signature
    // change. Before any time signature it is 0, which spreadLength understands as unknown.
    m_measureLength = m_beatType > 0 ? std::int64_t(m_beats) * m_divisions * 4 / m_beatType : 0;
}

std::int64_t CMusicXmlImport::spreadLength() const
{
    // A measure longer than its time signature keeps its notes apart over the whole length it holds.
    const std::int64_t length = std::max(m_measureLength, m_measureExtent);
    return length > 0 ? length : kUnknownMeasureLength;
}

std::uint32_t CMusicXmlImport::positionOf(std::int64_t t) const
{
    // Time t maps to the end of its division, less one: with a length of 8, time 0 is at 4095,
    // time 4 at 20479. The start is thus not at 0 and leaves room for clefs, grace notes and
    // anchors before the first column. Time 8, the end, would be 36863 and is cut to 32768; in
    // very long measures the first results are below 0 and are cut there.
    const std::int64_t p = (t + 1) * kMeasureScale / spreadLength() - 1;
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(p, 0, kMeasureScale));
}

void CMusicXmlImport::moveCursor(Cursor& cursor, std::int64_t by) const
{
    // A backup beyond the start of the measure stops at 0 and a note that runs past its end stops
    // at the end, so rounding in a file's durations does not carry into the columns.
    cursor.t = std::clamp<std::int64_t>(cursor.t + by, 0, spreadLength());
}

std::int64_t CMusicXmlImport::MeasureExtent(const CVLXmlElement* measure)
{
    // The furthest the time cursor goes: notes that are no chord tones or grace notes, forward and backup.
    std::int64_t t = 0, furthest = 0;
    // A missing or blank duration counts as 0 and a huge one is cut to the limit. No refusal is
    // needed here: readDuration meets the same element again and reports it.
    auto durationOf = [](const CVLXmlElement* element) {
        int value = 0;
        const CVLXmlElement* d = lastChild(element, "duration");
        return d && ReadInt(d, value) ? std::clamp<std::int64_t>(value, 0, kMaxDuration) : std::int64_t(0);
    };
    for (const CVLXmlElement* child = measure->GetFirstChild(); child; child = child->GetNextSibling()) {
        if (is(child, "note")) {
            if (!lastChild(child, "chord") && !lastChild(child, "grace"))
                t += durationOf(child);
        } else if (is(child, "forward")) {
            t += durationOf(child);
        } else if (is(child, "backup")) {
            t = std::max<std::int64_t>(t - durationOf(child), 0);
        }
        // With notes of 4 and 4, a backup of 8 and a note of 6, the time goes 4, 8, 0, 6 and the
        // furthest is 8. The time at the end would be wrong, because voices after a backup may
        // stop early.
        furthest = std::max(furthest, t);
    }
    return furthest;
}

bool CMusicXmlImport::readMeasure(const CVLXmlElement* element, int index, CMusicXmlPartRecord& record)
{
    // Done before the check for an empty measure, so that a measure without content still takes
    // its place in the grid and the ones after it keep their index.
    if (!getSystem(index))
        return fail("the score cannot hold more measures");
    // Tuplets and the record of how far each voice has come belong to one measure. Without this
    // reset a tuplet that the file never closes would draw in the notes of the next measure, and a
    // voice would seem to have time already filled.
    m_openTuplets.clear();
    m_unratedTuplets.clear();
    m_measureTuplets.clear();
    m_voiceEnds.clear();
    if (!element->GetFirstChild())
        return true;
    // Set before any child is read, because each position depends on it through spreadLength.
    // Changing it halfway would move later voices away from the columns of the first.
    m_measureExtent = MeasureExtent(element);
    applyStaffLines(record, index);
    // Keys changed inside the measure before start here.
    for (const PendingKey& key : m_pendingKeys)
        applyKey(record, key.staffIndex, index, key.fifths);
    // The waiting keys went in before the measure's own elements. If this measure names a key as
    // well, it finds the signature that was just made here and changes it, so the file's latest
    // word stands.
    m_pendingKeys.clear();
    Cursor cursor;
    bool ok = true;
    // Each note placed in a column would time its measure again; nothing the reading does asks for the
    // times, so each measure is timed once, before its voices are ordered by them.
    vl::EventTimesHold times;
    for (const CVLXmlElement* child = element->GetFirstChild(); child && ok;
         child = child->GetNextSibling()) {
        if (is(child, "attributes")) {
            ok = readAttributes(child, record, index, cursor);
            applyStaffLines(record, index);
        } else if (is(child, "note")) {
            ok = readNote(child, record, index, cursor);
        } else if (is(child, "backup")) {
            // A backup moves the cursor back to let another voice start at an earlier time. Stems
            // kept for chords stay in the cursor, since a chord tone follows its first note
            // directly.
            for (const CVLXmlElement* d = child->GetFirstChild(); d && ok; d = d->GetNextSibling())
                if (is(d, "duration")) {
                    std::int64_t duration = 0;
                    ok = readDuration(d, duration);
                    moveCursor(cursor, -duration);
                }
        } else if (is(child, "forward")) {
            ok = readForward(child, record, index, cursor);
        } else if (is(child, "direction")) {
            ok = readDirection(child, record, index, cursor);
        } else if (is(child, "barline")) {
            readBarline(child, index);
        } else if (is(child, "harmony")) {
            ok = readHarmony(child, record, index, cursor);
        } else if (is(child, "figured-bass")) {
            warn("Figured bass is left out: the score has no element for it");
        }
    }
    times.Release();
    if (!ok)
        return false;
    // All staves of the part are closed off, not just those with notes. Display is set for each
    // measure, because a file may hide and show a staff along the way.
    for (const auto& entry : record.staves)
        if (CMeasure* measure = entry->staff->GetMeasureAt(index)) {
            measure->SetShown(m_staffShown);
            measure->RebuildVoices(m_transaction);
        }
    // The voices of a column may have changed slots: each tuplet follows the slot most of its notes
    // are in now.
    for (CTupletChunkData* tuplet : m_measureTuplets) {
        // Counts the tuplet's notes by slot. Equal counts go to the lower slot, as max_element
        // gives the first of them, and a tuplet without counted notes stays in its voice. After a
        // change of voice the notes are collected again, because the collection goes by the voice
        // that was just set.
        std::array<int, CVerticalEventChunk::kSlots> counts{};
        for (const CDurationChunk* element : tuplet->GetElements())
            if (element->GetVoice() >= 0 && element->GetVoice() < CVerticalEventChunk::kSlots)
                ++counts[std::size_t(element->GetVoice())];
        const auto most = std::max_element(counts.begin(), counts.end());
        if (*most > 0 && most - counts.begin() != tuplet->GetVoice()) {
            tuplet->SetVoice(int(most - counts.begin()));
            tuplet->CollectElements();
        }
    }
    return true;
}

void CMusicXmlImport::applyStaffLines(CMusicXmlPartRecord& record, int index)
{
    // The count is one value for the whole part and carries on from measure to measure until
    // another staff-details changes it. It is called again after each attributes element, since
    // that may bring a new count or new staves.
    for (const auto& entry : record.staves)
        if (CMeasure* measure = entry->staff->GetMeasureAt(index))
            measure->SetStaffLines(m_staffLines);
}

bool CMusicXmlImport::readAttributes(const CVLXmlElement* element, CMusicXmlPartRecord& record, int index,
                                     Cursor& cursor)
{
    for (const CVLXmlElement* child = element->GetFirstChild(); child; child = child->GetNextSibling()) {
        if (is(child, "divisions")) {
            // The divisions say how many units a quarter has and give all durations after them
            // their meaning. A value below 1 leaves the ones in force. The upper limit keeps the
            // products of beats, divisions and positions well inside 64 bits.
            int divisions = 0;
            ReadInt(child, divisions);
            if (divisions < 1)
                return true;
            if (divisions > kMaxDivisions)
                return refuse("divisions", divisions);
            m_divisions = divisions;
            // The time signature may have been read under other divisions, and its length has to
            // follow.
            computeMeasureLength();
        } else if (is(child, "key")) {
            if (!readKey(child, record, index, cursor))
                return false;
        } else if (is(child, "time")) {
            if (!readTime(child, record, index))
                return false;
        } else if (is(child, "staves")) {
            if (!readStaves(child, record, index))
                return false;
        } else if (is(child, "clef")) {
            if (!readClef(child, record, index, cursor))
                return false;
        } else if (is(child, "staff-details")) {
            readStaffDetails(child, record);
        } else if (is(child, "transpose")) {
            // The chromatic count is taken over as the file gives it, in semitones from written to
            // sounding pitch, into the four voices of the staff. 0 is a valid value here and means
            // no transposition; without the element nothing is set.
            int chromatic = 0;
            const CVLXmlElement* c = lastChild(child, "chromatic");
            // A transposition of more than four octaves is no instrument's: ignored.
            if (c && ReadInt(c, chromatic) && chromatic >= -48 && chromatic <= 48)
                if (CMusicXmlStaffEntry* first = getStaffEntry(record, 0))
                    for (int voice = 0; voice < 4; ++voice)
                        if (CMidiInstrument* instrument = first->staff->GetVoiceInstrument(voice))
                            instrument->SetTransposition(chromatic);
        }
    }
    return true;
}

bool CMusicXmlImport::readTime(const CVLXmlElement* element, CMusicXmlPartRecord& record, int index)
{
    if (!element->GetFirstChild())
        return true;
    // The score's time signature is one fraction: compound beats ("3+2") and several signatures in one
    // (2/4 + 3/8) become their sum over the largest beat type.
    std::int64_t beats = 0, beatType = 0;
    // Counts the pairs of beats and beat type. None at all is the sign of music without a measure,
    // and more than one means that the signature is a combination and gets the warning.
    int pairs = 0;
    bool compound = false;
    for (const CVLXmlElement* child = element->GetFirstChild(); child; child = child->GetNextSibling()) {
        if (!is(child, "beats"))
            continue;
        const CVLXmlElement* type = child->GetNextSibling();
        // The beat type has to follow its beats directly. If it does not, the quarter stands in
        // for it.
        int unit = 4;
        if (is(type, "beat-type"))
            ReadInt(type, unit);
        std::int64_t count = 0;
        const std::string text = trimmedText(child).str();
        // "3+2" is read as 3 up to the plus and then 2 up to the end, in all 5. The loop also runs
        // once for an empty text, which counts as 0 and makes the element invalid in the check
        // below. at ends one past the size, which is why the condition allows equality.
        for (std::size_t at = 0; at <= text.size();) {
            const std::size_t plus = std::min(text.find('+', at), text.size());
            count += ParseInt(text.substr(at, plus - at).c_str());
            compound = compound || plus < text.size();
            at = plus + 1;
        }
        if (count < 1 || unit < 1 || count > kMaxBeats || unit > kMaxBeats)
            return true;
        // For 2/4 + 3/8 the first pair gives 2 over 4. The second has a common unit of 8: the 2
        // becomes 4, the 3 stays, and the sum is 7/8. Both steps stay whole numbers because the
        // common unit is a multiple of each part's.
        const std::int64_t common = beatType == 0 ? unit : std::lcm(beatType, std::int64_t(unit));
        beats = (beatType == 0 ? 0 : beats * (common / beatType)) + count * (common / unit);
        beatType = common;
        ++pairs;
    }
    if (pairs == 0) {
        // senza-misura: measures are as long as what they hold.
        return true;
    }
    // A time of no beats or no beat unit has no measure to divide: the element is ignored.
    if (beats < 1 || beatType < 1 || beats > kMaxBeats || beatType > kMaxBeats)
        return true;
    if (pairs > 1 || compound)
        warn(format("Compound and combined time signatures are shown as their sum (%s)",
                    (std::to_string(beats) + "/" + std::to_string(beatType)).c_str()));
    CMeasure* measure = measureOf(record, 0, index);
    // The signature belongs to the system, which all staves share. It is reached through the first
    // staff of the part, and that staff is made if need be.
    CSystem* system = measure ? measure->GetSystem() : nullptr;
    if (!system)
        return false;
    // GetTimeSignature may give a signature that began in an earlier system, so the second test
    // asks whether it starts here. If it does, an earlier part of the file has made it and it
    // stays as it is; otherwise a new one begins.
    CTimeSignatureChunk* time = system->GetTimeSignature();
    if (!time || !time->IsFirstSystem(system)) {
        time = CTimeSignatureChunk::CreateInSystem(m_transaction, system, newId());
        // Common and cut time keep their symbol: the score writes them with a denominator of 0.
        CString symbol;
        // The symbol is kept when it says the same as the numbers: "common" with 4/4 and "cut"
        // with 2/2. With other numbers the fraction is written, so that the music's real length
        // shows.
        const bool symbolForm = pairs == 1 && !compound && getAttribute(element, "symbol", symbol) &&
                                ((symbol == "common" && beats == 4 && beatType == 4) ||
                                 (symbol == "cut" && beats == 2 && beatType == 2));
        if (time)
            time->Change(m_transaction, std::uint32_t(beats), symbolForm ? 0u : std::uint32_t(beatType), 1);
    }
    // The part's own counts are updated even when the signature was already there, because they
    // give the length of this part's measures and with it the columns.
    m_beats = int(beats);
    m_beatType = int(beatType);
    computeMeasureLength();
    return true;
}

bool CMusicXmlImport::readKey(const CVLXmlElement* element, CMusicXmlPartRecord& record, int index,
                              const Cursor& cursor)
{
    if (!element->GetFirstChild())
        return true;
    // -1 stands for all staves of the part; a number attribute picks one of them.
    int staffIndex = -1;
    CString number;
    if (getAttribute(element, "number", number) && !checkStaffNumber(ParseInt(number.c_str()), staffIndex))
        return false;
    // Keys written as single altered steps have no fifths child and cannot be expressed by a
    // count. An empty fifths child leaves the 0 set here, the key without sharps or flats.
    const CVLXmlElement* f = lastChild(element, "fifths");
    int fifths = 0;
    if (!f) {
        warn("Keys other than sharps or flats in the order of fifths are left out; the notes keep their "
             "pitches");
        return true;
    }
    ReadInt(f, fifths);
    // No key has more than seven sharps or flats: the element is ignored.
    if (fifths < -7 || fifths > 7)
        return true;
    // The score changes keys at barlines: one inside a measure starts with the next, and the notes after it
    // here keep their pitches through accidentals.
    if (cursor.t > 0) {
        warn("Key changes inside a measure start at the next measure; the notes keep their pitches");
        // The staff and the count wait for the next measure, where readMeasure applies them.
        // keepAlter, which runs for each pitched note, sees that the old key does not give the
        // pitch and adds the accidentals meanwhile. In the last measure of a part the change finds
        // no next measure and is dropped when the next part starts.
        m_pendingKeys.push_back({staffIndex, fifths});
        return true;
    }
    applyKey(record, staffIndex, index, fifths);
    return true;
}

void CMusicXmlImport::applyKey(CMusicXmlPartRecord& record, int staffIndex, int index, int fifths)
{
    // -3 becomes three flats and 2 becomes two sharps. For 0 the kind makes no difference, since
    // the count is 0.
    const std::uint8_t kind = fifths > 0 ? vl::kSharp : vl::kFlat;
    if (staffIndex >= 0 && !getStaffEntry(record, staffIndex))
        return;
    for (int s = 0; s < static_cast<int>(record.staves.size()); ++s) {
        if (staffIndex >= 0 && s != staffIndex)
            continue;
        CMeasure* measure = record.staves[std::size_t(s)]->staff->GetMeasureAt(index);
        if (!measure)
            continue;
        // The signature in force may come from an earlier measure. Changing that one would alter
        // the key from there on, so unless this measure owns it a new one is made. A second key at
        // the same place changes the first.
        CKeySignatureChunk* key = measure->GetKeySignature();
        if (!key || !key->IsOwnedBy(measure))
            key = CKeySignatureChunk::CreateInMeasure(m_transaction, newId(), measure);
        if (key)
            key->ChangeKey(m_transaction, std::uint32_t(std::abs(fifths)), kind, 1);
    }
}

bool CMusicXmlImport::readStaves(const CVLXmlElement* element, CMusicXmlPartRecord& record, int index)
{
    // Blank text and values below 1 mean a single staff. Asking for each measure creates the
    // staves that are missing and shows them from here on, even if an earlier staff-details had
    // hidden the part.
    int n = 1;
    ReadInt(element, n);
    if (n > kMaxStavesPerPart)
        return refuse("staves", n);
    n = std::max(n, 1);
    for (int s = 0; s < n; ++s) {
        CMeasure* measure = measureOf(record, s, index);
        if (!measure)
            return false;
        measure->SetShown(true);
    }
    // The key read before staves reaches the staves that staves made.
    CMeasure* first = measureOf(record, 0, index);
    const CKeySignatureChunk* key = first ? first->GetKeySignature() : nullptr;
    if (key && key->IsOwnedBy(first))
        for (int s = 1; s < static_cast<int>(record.staves.size()); ++s) {
            CMeasure* measure = measureOf(record, s, index);
            // A staff with a key of its own in this measure, set by a key element with a staff
            // number, keeps it. The others get a copy rather than a shared signature, so that a
            // later change on one staff leaves its neighbours alone.
            const CKeySignatureChunk* own = measure->GetKeySignature();
            if (own && own->IsOwnedBy(measure))
                continue;
            if (CKeySignatureChunk* copy =
                    CKeySignatureChunk::CreateInMeasure(m_transaction, newId(), measure))
                copy->ChangeKey(m_transaction, key->GetCount(), key->GetKind(), 1);
        }
    return true;
}

bool CMusicXmlImport::readClef(const CVLXmlElement* element, CMusicXmlPartRecord& record, int index,
                               const Cursor& cursor)
{
    if (!element->GetFirstChild())
        return true;
    int staffIndex = 0;
    CString number;
    if (getAttribute(element, "number", number) && !checkStaffNumber(ParseInt(number.c_str()), staffIndex))
        return false;
    CString sign = "G", shown;
    int line = 2, octave = 0;
    if (const CVLXmlElement* s = lastChild(element, "sign"))
        sign = trimmedText(s);
    // Without a line each sign stands where it usually does.
    if (sign == "F")
        line = 4;
    else if (sign == "C")
        line = 3;
    if (const CVLXmlElement* l = lastChild(element, "line"))
        ReadInt(l, line);
    if (const CVLXmlElement* o = lastChild(element, "clef-octave-change"))
        ReadInt(o, octave);
    CMusicXmlClef clef = MapClef(sign, line, octave);
    // print-object can hide a clef that has a symbol. A clef without a symbol comes out of MapClef
    // already hidden, and this does not show it again.
    if (getAttribute(element, "print-object", shown) && shown == "no")
        clef.hidden = true;
    CMeasure* measure = measureOf(record, staffIndex, index);
    if (!measure)
        return false;
    // A change inside the measure stands halfway between the note before and the note at its time, so
    // that it governs the notes from its time on.
    std::uint32_t position = 0;
    // With a length of 8 and the cursor at 4, the neighbours are at 16383 and 20479 and the clef
    // goes to 18431. At least 1 is kept because 0 stands for the start of the measure, where the
    // clef would govern notes that were read before it.
    if (cursor.t > 0)
        position = std::max<std::uint32_t>(1, (positionOf(cursor.t - 1) + positionOf(cursor.t)) / 2);
    // The clef in force may stand in an earlier measure. Both cases below depend on that: one at
    // this very place is changed, and one from further back is compared to see whether a new clef
    // is needed.
    CClefChunk* inForce = measure->GetClefAt(position);
    // A staff is a tablature staff from its start or not at all: its notes are frets or pitches throughout.
    const bool staffStart = index == 0 && position == 0;
    // Whether a note is a pitch or a fret is decided when it is read, from the kind of staff.
    // Letting the kind change later would leave notes of both sorts on one staff.
    const bool tablature = inForce && inForce->GetKind() == CClefChunk::kTablature;
    if (!staffStart && (clef.kind == CClefChunk::kTablature) != tablature) {
        warn(clef.kind == CClefChunk::kTablature
                 ? "A tablature clef inside a staff of standard notation was left out; its notes keep their "
                   "pitches"
                 : "A clef inside a tablature staff was left out; its notes keep their strings and frets");
        return true;
    }
    if (!clef.exact) {
        if (clef.hidden && sign == "none")
            warn("A clef without a symbol (sign none) is shown as a hidden treble clef");
        else
            warn(format("Clefs the score has no symbol for (%s) are shown as the nearest clef it has; the "
                        "notes keep their pitches",
                        clefName(sign, line, octave).c_str()));
    }
    if (inForce && inForce->GetMeasure() == measure && inForce->GetPosition() == position) {
        // A second clef at the same place replaces the first (the staff's first clef, made before the file
        // named one, among them).
        inForce->ChangeKind(m_transaction, clef.kind);
        inForce->SetHidden(clef.hidden);
        return true;
    }
    // A clef that repeats the one in force changes nothing.
    if (inForce && inForce->GetKind() == clef.kind && bool(inForce->IsHidden()) == clef.hidden)
        return true;
    // The clef in force is left untouched and keeps governing the notes before this position.
    if (CClefChunk* made = CClefChunk::CreateInMeasure(m_transaction, measure, position, newId())) {
        made->ChangeKind(m_transaction, clef.kind);
        made->SetHidden(clef.hidden);
    }
    return true;
}

void CMusicXmlImport::readStaffDetails(const CVLXmlElement* element, CMusicXmlPartRecord& record)
{
    for (const CVLXmlElement* tuning = element->GetFirstChild(); tuning; tuning = tuning->GetNextSibling()) {
        CString value;
        if (!is(tuning, "staff-tuning") || !getAttribute(tuning, "line", value))
            continue;
        // Strings are tuned by staff line, counted from 1 at the bottom, whereas a note names its
        // string from the top. readTablatureNote converts between the two when it looks up the
        // tuning.
        const int line = ParseInt(value.c_str());
        const CVLXmlElement* step = lastChild(tuning, "tuning-step");
        const CVLXmlElement* alter = lastChild(tuning, "tuning-alter");
        const CVLXmlElement* octave = lastChild(tuning, "tuning-octave");
        int o = 0;
        const int letter = step ? stepOf(trimmedText(step)) : -1;
        // An entry without a valid line, step or octave is passed over, and the notes on that
        // string then keep the string and fret the file gives. A missing alter counts as 0.
        if (line < 1 || line > kMaxStaffLines || letter < 0 || !octave || !ReadInt(octave, o) || o < 0 ||
            o > 9)
            continue;
        // The pitch of the open string: an E in octave 2 is (2 + 1) * 12 + 4 = 40. A line that is
        // tuned again replaces its old value for the notes after it.
        record.tuning[line] = soundingPitch(letter, alter ? parseReal(trimmedText(alter)) : 0.0, o);
    }
    CString shown;
    if (getAttribute(element, "print-object", shown)) {
        if (shown == "no")
            m_staffShown = false;
        else if (shown == "yes")
            m_staffShown = true;
    }
    if (const CVLXmlElement* lines = lastChild(element, "staff-lines")) {
        // Starts from the count in force, so that an empty element changes nothing. readMeasure
        // passes the count on to the staves after the attributes are read.
        int count = m_staffLines;
        ReadInt(lines, count);
        // A staff holds 0 to 16 lines here (a tablature one line per string); other counts are ignored.
        if (count >= 0 && count <= kMaxStaffLines)
            m_staffLines = count;
    }
}

void CMusicXmlImport::readBarline(const CVLXmlElement* element, int index)
{
    // A barline without a location stands at the right, the end of the measure. Those in the
    // middle of a measure have no place in the grid and are passed over.
    CString location = "right";
    getAttribute(element, "location", location);
    CSystem* system = m_part->GetSystemManager().GetSystem(index);
    if (!system || (location != "right" && location != "left"))
        return;
    CBarlineChunk* barline = location == "right" ? system->GetEndBarline() : system->GetStartBarline();
    if (!barline)
        return;
    // The order of the names is part of the logic: the index found here is compared with fixed
    // numbers below, 4 and 7 for the double styles, 5 for light-heavy and 6 for heavy-light. An
    // unknown style stays 0, the regular one.
    static const char* const kStyles[] = {"regular",     "dotted",      "dashed",      "heavy", "light-light",
                                          "light-heavy", "heavy-light", "heavy-heavy", "none"};
    int style = 0, repeat = 0, times = 2;
    for (const CVLXmlElement* child = element->GetFirstChild(); child; child = child->GetNextSibling()) {
        if (is(child, "bar-style")) {
            const CString text = trimmedText(child);
            for (int i = 0; i < 9; ++i)
                if (text == kStyles[i])
                    style = i;
            if (style == 1 || style == 2)
                warn("Dotted and dashed barlines are drawn as plain barlines");
        } else if (is(child, "ending")) {
            readEnding(child, barline);
        } else if (is(child, "repeat")) {
            CString value;
            // 1 stands for a repeat that ends here and 2 for one that begins; an unknown direction
            // leaves what was read before. The number of passes is 2 unless the file names
            // another, and it is capped at 99.
            if (getAttribute(child, "direction", value))
                repeat = value == "backward" ? 1 : value == "forward" ? 2 : repeat;
            if (getAttribute(child, "times", value) && ParseInt(value.c_str()) > 0)
                times = std::min(ParseInt(value.c_str()), 99);
        }
    }
    // All parts of the file share one set of barlines and each part describes them again. The new
    // kind is therefore worked out from the one already there: a plain barline takes the style, an
    // end repeat meeting a begin repeat becomes a double one, and a kind that already fits stays.
    // Reading the same barline for each further part leaves it unchanged.
    const std::int32_t k = barline->GetKind();
    std::int32_t kind = k;
    if (style == 4 || style == 7) {
        if (k == CBarlineChunk::kSingle)
            kind = CBarlineChunk::kDouble;
    } else if (style == 5) {
        if (repeat == 1)
            kind = k == CBarlineChunk::kSingle       ? CBarlineChunk::kRightRepeat
                   : k == CBarlineChunk::kLeftRepeat ? CBarlineChunk::kDoubleRepeat
                                                     : k;
        else if (k == CBarlineChunk::kSingle)
            kind = CBarlineChunk::kFinal;
    } else if (style == 6 && repeat == 2) {
        // A repeat that begins here is combined with what the barline already shows: plain,
        // double, final or the end of another repeat each have their own joined kind. The
        // remaining kinds already include a beginning repeat or have no such form.
        switch (k) {
        case CBarlineChunk::kSingle:
            kind = CBarlineChunk::kLeftRepeat;
            break;
        case CBarlineChunk::kDouble:
            kind = CBarlineChunk::kLeftRepeatDouble;
            break;
        case CBarlineChunk::kFinal:
            kind = CBarlineChunk::kLeftRepeatFinal;
            break;
        case CBarlineChunk::kRightRepeat:
            kind = CBarlineChunk::kDoubleRepeat;
            break;
        default:
            break;
        }
    }
    // The number of times belongs to the repeat's end.
    if (repeat == 1)
        barline->SetParamDirect(CBarlineChunk::kParamRepeatCount, times);
    if (kind != k)
        barline->SetParamDirect(CBarlineChunk::kParamKind, kind);
}

void CMusicXmlImport::readEnding(const CVLXmlElement* element, CBarlineChunk* barline)
{
    CString type, numbers;
    getAttribute(element, "type", type);
    if (type == "stop" || type == "discontinue") {
        // "discontinue" means a bracket without the closing hook in the file; here both simply end
        // the volta.
        barline->SetEndingEnd(true);
        return;
    }
    if (type != "start" || !getAttribute(element, "number", numbers))
        return;
    // "1", "1, 2" or "1 2": each pass the ending is played on; the score labels passes 1 to 32. The
    // barline keeps the kind its style and repeat give it.
    std::uint32_t mask = 0;
    const std::string& text = numbers.str();
    // Digits form numbers and everything between them separates. "1, 2" sets bits 0 and 1, a mask
    // of 3. Each round either skips one character or reads a whole number, so the loop moves on in
    // every case. Passes outside 1 to 32 have no bit and are dropped.
    for (std::size_t at = 0; at < text.size();) {
        if (!std::isdigit(static_cast<unsigned char>(text[at]))) {
            ++at;
            continue;
        }
        const int pass = ParseInt(text.c_str() + at);
        while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])))
            ++at;
        if (pass >= 1 && pass <= 32)
            mask |= std::uint32_t(1) << (pass - 1);
    }
    // Added to the passes that are already there, since several parts may describe the same
    // ending. A text without usable numbers leaves the barline without a volta.
    if (mask != 0)
        barline->SetEndingMask(barline->GetEndingMask() | mask);
}

// --- Notes -------------------------------------------------------------------------------------------

bool CMusicXmlImport::readDuration(const CVLXmlElement* element, std::int64_t& duration)
{
    // An empty element counts as 0. Negative and oversized values stop the import, because the
    // times after them could not be trusted, and the caller's variable keeps its old value then.
    int value = 0;
    ReadInt(element, value);
    if (value < 0 || value > kMaxDuration)
        return refuse("the duration", value);
    duration = value;
    return true;
}

bool CMusicXmlImport::readNote(const CVLXmlElement* element, CMusicXmlPartRecord& record, int index,
                               Cursor& cursor)
{
    if (!element->GetFirstChild())
        return true;
    bool chord = false, rest = false, grace = false, tieStart = false, tieStop = false, hasPitch = false;
    bool accidentalWritten = false;
    // Children are gathered first and acted on after the loop, as many of them depend on each
    // other: a beam needs the voice, the staff and whether the note is a grace note, and these may
    // stand before or after it. The duration starts at 1, which is what a grace note, having no
    // duration in the file, goes on with.
    std::int64_t duration = 1;
    int voice = 1, staffIndex = 0, code = 0, dots = 0, step = 0, octave = 3, stem = 0, hook = 0;
    double alter = 0;
    std::uint8_t accidental = vl::kNoAccidental;
    CBeamChunkData* beam = nullptr;
    CMusicXmlNoteNotations notations;
    std::vector<const CVLXmlElement*> beams, lyrics;
    CString instrumentId;
    for (const CVLXmlElement* child = element->GetFirstChild(); child; child = child->GetNextSibling()) {
        const CString& name = child->GetName();
        if (name == "chord") {
            chord = true;
        } else if (name == "rest") {
            rest = true;
        } else if (name == "duration") {
            if (!readDuration(child, duration))
                return false;
        } else if (name == "voice") {
            ReadInt(child, voice);
        } else if (name == "staff") {
            int number = 1;
            ReadInt(child, number);
            if (!checkStaffNumber(number, staffIndex))
                return false;
        } else if (name == "type") {
            const CString type = trimmedText(child);
            // 0 for a type the score does not know. The value is then worked out from the duration
            // below, where the dots are replaced as well.
            code = TypeToCode(type);
            if (type == "long" || type == "maxima" || type == "256th" || type == "512th" || type == "1024th")
                warn(format("Note values the score has no symbol for (%s) are shown as the nearest it has",
                            type.c_str()));
        } else if (name == "dot") {
            if (++dots > 3)
                warn("Notes with more than three dots are shown with three");
            dots = std::min(dots, 3);
        } else if (name == "pitch" || name == "unpitched") {
            // Pitched and unpitched notes name their step and octave by different children but use
            // the same variables. For unpitched notes they say where the head stands and not how
            // it sounds, so hasPitch stays false and no accidental is worked out for them.
            const bool pitched = name == "pitch";
            step = 0, octave = 4;
            for (const CVLXmlElement* p = child->GetFirstChild(); p; p = p->GetNextSibling()) {
                if (is(p, pitched ? "step" : "display-step")) {
                    const int s = stepOf(trimmedText(p));
                    if (s >= 0)
                        step = s;
                } else if (is(p, pitched ? "octave" : "display-octave")) {
                    ReadInt(p, octave);
                    octave = std::clamp(octave, 0, 9);
                } else if (pitched && is(p, "alter")) {
                    alter = std::clamp(parseReal(trimmedText(p)), -2.0, 2.0);
                }
            }
            hasPitch = pitched;
        } else if (name == "grace") {
            grace = true;
        } else if (name == "stem") {
            const CString text = trimmedText(child);
            // "none", "double" and other texts leave the direction open, and applyStemRule decides
            // it later.
            stem = text == "up" ? 1 : text == "down" ? -1 : stem;
        } else if (name == "accidental") {
            accidental = AccidentalCode(trimmedText(child));
            accidentalWritten = true;
        } else if (name == "beam") {
            beams.push_back(child);
        } else if (name == "notations") {
            readNotations(child, notations);
        } else if (name == "time-modification") {
            if (const CVLXmlElement* a = lastChild(child, "actual-notes"))
                ReadInt(a, notations.actualNotes);
            if (const CVLXmlElement* n = lastChild(child, "normal-notes"))
                ReadInt(n, notations.normalNotes);
        } else if (name == "instrument") {
            getAttribute(child, "id", instrumentId);
        } else if (name == "lyric") {
            lyrics.push_back(child);
        } else if (name == "tie") {
            CString type;
            getAttribute(child, "type", type);
            // A note in the middle of a chain of ties has two tie elements, a stop and a start, so
            // the flags are gathered and not overwritten.
            tieStart = tieStart || type == "start";
            tieStop = tieStop || type == "stop";
        }
    }
    // A two-note tremolo's notes are written with their value and sound half of it (2:1 in the file):
    // the tremolo halves them, no tuplet does. Without the 2:1 the notes sound their whole value, which
    // the score's tremolo cannot hold: they keep their time and lose the tremolo.
    if (notations.tremoloSide != 0) {
        // A plain tremolo pair of 2:1 becomes 1:1 and makes no tuplet. Inside a triplet the file
        // gives 6:2, the product of 3:2 and 2:1, and the halving leaves the 3:2 that belongs to
        // the triplet.
        if (notations.actualNotes % 2 == 0 && notations.normalNotes > 0) {
            notations.actualNotes /= 2;
        } else {
            notations.tremoloSide = 0;
            notations.tremoloStrokes = 0;
            warn("Two-note tremolos whose notes sound their whole value are left out; the notes keep their time");
        }
    }
    // The staff the file names, made if it is missing. The note may still be drawn on another
    // staff further down, when its beam began there, so the two are kept apart from here on.
    CMusicXmlStaffEntry* own = getStaffEntry(record, staffIndex);
    if (!own)
        return false;
    CStaff* ownStaff = own->staff;
    record.beamed = record.beamed || !beams.empty();
    // A grace note's beam gets a key of its own, 100 above its voice, because grace notes can
    // stand between the notes of a beam that is still open in the same voice.
    for (const CVLXmlElement* b : beams)
        readBeam(b, grace ? voice + 100 : voice, ownStaff, beam, hook);
    if (code == 0) {
        DurationToCode(duration, m_divisions, code, dots);
        // Shorter than a 128th (a 32nd of a quarter) the score has no value for.
        if (!grace && duration > 0 && duration * 32 < m_divisions)
            warn("Durations shorter than a 128th are shown as 128ths");
    }
    CString printObject;
    const bool hidden = getAttribute(element, "print-object", printObject) && printObject == "no";
    // The column of the current time. A chord tone does not use it: the cursor has already moved
    // past its chord, so it takes the column of the stem it joins.
    const std::uint32_t p = positionOf(cursor.t);
    CStemChunk* last = cursor.lastStem;
    // A chord tone usually has no beam elements of its own. It takes over the beam of the chord's
    // stem, so that the choice of staff below comes out the same as for the chord's first note.
    if (chord && last && last->IsBeamed())
        beam = last->GetBeam();
    CStaff* noteStaff = ownStaff;
    // A note whose beam began on another staff is placed on that staff, with its stem beside the
    // others of the beam. Its head is moved back to the note's own staff through the selector
    // further down.
    if (beam && beam->GetStaff() && beam->GetStaff() != ownStaff)
        noteStaff = beam->GetStaff();
    CMeasure* noteMeasure = noteStaff->GetMeasureAt(index);
    if (!noteMeasure)
        return fail("a measure of the score is missing");

    // A note on a tablature staff is a fret number on its string, in a tablature stem.
    const bool tablature = !rest && noteStaff->IsTablatureStaff();
    // A voice that starts late, or leaves time out, holds hidden rests there, so that its notes keep
    // their times beside the other voices'. A note a cross-staff beam draws on the beam's staff takes its
    // time in that staff's voice.
    if (!chord && !grace && !noteStaff->IsTablatureStaff()) {
        // A voice with no entry yet starts at 0. If its first note comes at 4, hidden rests fill 0
        // to 4. When the cursor stands at or before the end of the voice, nothing is missing and
        // no rest is added. Chord tones and grace notes take no time and are kept out.
        std::int64_t& end = m_voiceEnds[{noteStaff, voice}];
        if (cursor.t > end)
            addHiddenRests(noteMeasure, end, cursor.t - end, importVoiceSlot(voice));
        end = cursor.t + duration;
    }
    CVerticalEventChunk* event = nullptr;
    int slot = -1;
    // A chord mark counts when there is a stem of the right sort to join, standard or tablature.
    // Without one the note is treated as the start of a chord of its own.
    const bool joins = chord && (tablature ? cursor.lastTab != nullptr : last != nullptr);
    if (joins) {
        const CDurationChunk* with = tablature ? static_cast<const CDurationChunk*>(cursor.lastTab) : last;
        // Column and slot come from the stem and not from the voice number, since the stem may
        // have got another slot than its voice asked for.
        event = with->GetVerticalEvent();
        slot = with->GetVoice();
        // A chord's notes share its stem, and so its length.
        if (!grace && duration != cursor.lastDuration)
            warn("Chord notes of another length than their chord take the chord's length");
    } else {
        // Remembered for the chord tones that follow. A grace note leaves it alone, as it has no
        // length to compare.
        if (!grace)
            cursor.lastDuration = duration;
        if (grace) {
            ++m_graceCount;
            // Grace notes stand just before their main note. With a length of 8 and the cursor at
            // 4, the base is 4 * 32768 / 8 = 16384, and the first and second grace notes go to
            // 16385 and 16386, while the main note is at 20479. The count keeps them in the file's
            // order and goes back to 0 at the next ordinary note.
            const std::int64_t base = cursor.t * kMeasureScale / spreadLength();
            const std::uint32_t at =
                std::uint32_t(std::clamp<std::int64_t>(base + m_graceCount, 0, kMeasureScale));
            event = InsertVerticalEvent(m_transaction, noteMeasure, at);
            if (event)
                event->ChangeGrace(m_transaction, 1);
        } else {
            m_graceCount = 0;
            // The search may give a column that is merely near. It is used if it stands exactly at
            // p and is no grace column, so that notes of equal time share a column and all others
            // get their own.
            event = noteMeasure->FindVerticalEventAtPosition(p, true, false);
            if (event && (event->GetPosition() != p || event->GetGrace()))
                event = nullptr;
            if (!event)
                event = InsertVerticalEvent(m_transaction, noteMeasure, p);
        }
        // The slot of the voice's number if it is free, else another free one. A result below 0
        // means that all are taken, and no rest or stem is made.
        if (event)
            slot = event->IsVoiceSlotFree(importVoiceSlot(voice)) ? importVoiceSlot(voice)
                                                                  : event->GetFreeVoiceSlot();
    }

    if (rest) {
        if (event && slot >= 0 && CDurationChunk::IsValidCode(code))
            if (CRestChunk* r = CRestChunk::CreateInVoice(m_transaction, event, slot, code)) {
                r->ChangeDots(m_transaction, dots, false);
                r->SetHidden(hidden);
                applyMarks(notations, r);
            }
        if (!event || slot < 0)
            warn("Rests that found no free voice among the four of a staff were left out");
    } else if (tablature) {
        if (CTabulatureNoteChunk* note =
                readTablatureNote(notations, beam, event, slot, code, dots, joins, cursor, record))
            takeTies(note, tieStart, tieStop, notations.tieStyle);
    } else if (!joins) {
        CStemChunk* made = nullptr;
        if (event && slot >= 0 && CDurationChunk::IsValidCode(code))
            made = CStemChunk::CreateInVoice(m_transaction, event, slot, code);
        if (made) {
            made->SetHidden(hidden);
            if (stem != 0) {
                // The sign of the length carries the direction: above 0 is up. Grace notes get
                // half the usual length. The heads are arranged afterwards, since their side of
                // the stem depends on the direction.
                const std::int32_t h = std::abs(CStemChunk::kDefaultLength / (grace ? 2 : 1));
                made->SetStemLength(stem > 0 ? h : -h);
                made->PlaceNoteHeads();
            } else {
                // Collected for applyStemRule, which needs the whole chord and its beam and cannot
                // decide while notes are still arriving.
                m_stemsWithoutDirection.push_back(made);
            }
            made->ChangeDots(m_transaction, dots, false);
            if (hook != 0)
                made->SetParam(5, hook > 0 ? 1 : 0);
            if (beam) {
                // The stem joins the beam first and the beam is drawn to its stems after that. The
                // same call comes again once the head is in place, as the head may lengthen the
                // stem.
                beam->AssociateChunk(m_transaction, made);
                beam->PlaceBeamEnds(m_transaction);
            }
            // Chord tones, slurs and marks of the next notes refer to this stem. Rests leave it
            // alone.
            cursor.lastStem = made;
        }
        last = cursor.lastStem;
    }

    if (!rest && !tablature && !last)
        warn("Notes that found no free voice among the four of a staff were left out");
    if (!rest && !tablature && last) {
        CMeasure* stemMeasure = last->GetMeasure();
        CStaff* stemStaff = stemMeasure ? stemMeasure->GetStaff() : nullptr;
        // The selector tells from which staff the head's position is counted. When the stem stands
        // on another staff because of a beam across staves, the head counts from the staff above
        // or below, and the clef is taken from there too, because that is the clef the reader sees
        // beside the head.
        std::uint32_t selector = vl::kNoteOwnStaff;
        CMeasure* base = stemMeasure;
        if (stemStaff && stemStaff != ownStaff) {
            const bool below = ownStaff->GetIndex() > stemStaff->GetIndex();
            CMeasure* next =
                below ? stemMeasure->GetMeasureBelow(false) : stemMeasure->GetMeasureAbove(false);
            if (next) {
                selector = below ? vl::kNoteStaffBelow : vl::kNoteStaffAbove;
                base = next;
            }
        }
        std::uint32_t word = 0x88000;
        // Asked at the column of the stem and not at the cursor, which has moved on for chord
        // tones. With an ordinary clef the head's position comes from step and octave, less the
        // octave lines open on that staff: under a line that sounds an octave higher, the note is
        // written an octave lower.
        const CClefChunk* clef = base ? base->GetClefAt(last->GetPosition()) : nullptr;
        if (clef && clef->GetKind() == CClefChunk::kPercussion) {
            const int lines = noteMeasure->GetVisibleStaffLineCount();
            word = std::uint32_t(PercussionPosition(lines, step, octave)) | vl::kNoteOwnStaff;
            // The staff's drum map learns which drum the line or space stands for: the instrument's
            // midi-unpitched key, or 255 (none) for an instrument without one.
            if (!instrumentId.IsEmpty() && lines >= 1) {
                const auto key = record.unpitchedKeys.find(instrumentId);
                const int drum =
                    key != record.unpitchedKeys.end() && key->second >= 1 && key->second <= 128 ? key->second - 1
                                                                                               : 255;
                // The map is copied, changed and set again, since GetDrumSetMap gives its contents
                // and not a way to edit them here. File keys count from 1, so key 36 is stored as
                // 35.
                CStaff* drumStaff = noteMeasure->GetStaff();
                CDrumSetMap map = drumStaff->GetDrumSetMap();
                map.SetDrumNote(lines, std::int32_t(word), std::uint8_t(drum));
                drumStaff->SetDrumSetMap(map);
            }
        } else if (clef && clef->GetKind() != CClefChunk::kTablature)
            word =
                std::uint32_t(clef->StepToPosition(step, octave + 1 - writtenOctaveShift(base->GetStaff()))) |
                selector;
        if (CNoteChunk* head = createHead(last, word, accidental)) {
            if (hidden && chord)
                head->SetHidden(TRUE);
            // The ties come before the accidental. A head that is tied to an earlier one has its
            // pitch from there, and keepAlter would otherwise print an accidental again after a
            // barline.
            const bool tied = takeTies(head, tieStart, tieStop, notations.tieStyle);
            if (hasPitch && !tied && clef && clef->GetKind() != CClefChunk::kPercussion)
                keepAlter(head, alter, accidentalWritten);
            // The voice plays the instrument that its first note names.
            if (!instrumentId.IsEmpty() && clef && clef->GetKind() != CClefChunk::kPercussion && slot >= 0 &&
                slot < 4 && !own->voices[std::size_t(slot)])
                if (auto found = record.instruments.find(instrumentId); found != record.instruments.end()) {
                    // Bound once for each voice of the staff, by the first note that names an
                    // instrument the part knows; the flag keeps later notes from changing it.
                    // Voices without a flag get the part's first instrument at the end of
                    // readPart.
                    applyInstrument(noteMeasure->GetStaff(), slot, found->second);
                    own->voices[std::size_t(slot)] = true;
                }
            // These work on the stem, which all notes of the chord share; the glissando belongs to
            // the single head. Ornaments are taken from the first note of a chord alone.
            applySlurs(notations, last);
            applyOrnaments(notations, last, !joins);
            applyMarks(notations, last);
            applyGlissandi(notations, head);
            if (last->IsBeamed())
                last->GetBeam()->PlaceBeamEnds(m_transaction);
        }
    }
    if (event) {
        // Chord tones and grace notes pass 0 as their time. They can still open or close a marked
        // tuplet but do not add to the time of a group that is filled by counting.
        applyTuplet(notations, event, slot, chord || grace ? 0 : duration);
        // The verses that this note has words for. extendMelismas leaves them out, so that a
        // syllable is not followed by an extender mark on the same note.
        std::set<int> sung;
        for (const CVLXmlElement* lyric : lyrics)
            sung.insert(readLyric(lyric, event, ownStaff, voice));
        if (!chord && !grace)
            extendMelismas(event, ownStaff, voice, rest, sung);
    }
    // The mark goes at the end of the note. For a chord tone the cursor has already been moved
    // there by the chord's first note; for the others the duration still has to be added.
    if (notations.breath && event)
        addBreath(event->GetMeasure(), chord ? cursor.t : cursor.t + duration);
    // The file repeats the sign on each note of the chord, but the column has one, so the first
    // stands.
    if (notations.arpeggio != 0 && event && !event->GetArpeggio())
        CArpeggioChunk::Create(m_transaction, event, notations.arpeggio == 2 ? 1 : 0);
    for (const CVLXmlElement* dynamics : notations.dynamics)
        if (event)
            createDynamics(dynamics, event->GetMeasure(),
                           event->GetPosition() > 0 ? event->GetPosition() - 1 : 0, placedBelow(dynamics));
    // Moved last, because positions, rests and marks above use the time at which the note begins.
    // A chord tone leaves the cursor alone; its time was counted with the first note.
    if (!chord && !grace)
        moveCursor(cursor, duration);
    return true;
}

CNoteChunk* CMusicXmlImport::createHead(CStemChunk* stem, std::uint32_t position, std::uint8_t accidental)
{
    // The head's arrival, its place and its accidental each lay its chord out again: held, its measure's
    // pitch pass and its column's voices run once, when the head stands where the file puts it.
    vl::PitchPassHold chord;
    // May give null, which is passed on, and the caller then skips all that belongs to the head.
    CNoteChunk* head = CNoteChunk::CreateInStem(m_transaction, stem, position);
    // A new head shows no accidental.
    if (head && accidental != head->GetAccidental())
        head->ChangeAccidental(m_transaction, accidental);
    return head;
}

void CMusicXmlImport::keepAlter(CNoteChunk* head, double alter, bool accidentalWritten)
{
    // The pitch is step, alter and octave; the written accidental only decides what is shown. Where the
    // key and the accidentals before do not give the alter, the head shows the one that does.
    const int wanted = static_cast<int>(alter >= 0 ? alter + 0.5 : alter - 0.5);
    const bool microtone = wanted != alter;
    if (microtone)
        warn("Microtones are rounded to the nearest semitone");
    // The pitches asked for below depend on the accidentals before this note in the measure, so
    // these have to be up to date with the head that was just added.
    if (CMeasure* m = head->GetStem() ? head->GetStem()->GetMeasure() : nullptr)
        m->RecomputePitches();
    // The distance from the natural at the same place is compared with the alter, so clef and
    // octave cancel out. An F with alter 1 in a key with F sharp gives 1 without a sign, and
    // nothing is changed. With alter 0 in the same key it gives 1 instead of 0, and the head gets
    // a natural.
    const int natural = head->ComputeMidiPitch(head->GetPosition(), vl::kNatural);
    if (head->ComputeMidiPitch(head->GetPosition(), head->GetAccidental()) - natural == wanted)
        return;
    if (accidentalWritten && !microtone)
        warn("Accidentals that contradict the pitch are shown as the pitch needs");
    // No accidental where the key and the measure give the pitch, else the one that does.
    const bool contextGives =
        head->ComputeMidiPitch(head->GetPosition(), vl::kNoAccidental) - natural == wanted;
    head->ChangeAccidental(m_transaction, contextGives ? vl::kNoAccidental : accidentalOfAlter(wanted));
}

int CMusicXmlImport::soundingPitch(int step, double alter, int octave)
{
    // Octave 4 begins at middle C, so C gives (4 + 1) * 12 = 60, and A gives 69. The alter is
    // rounded in the same way as in keepAlter. The clamp keeps the table index valid.
    const int semitones = static_cast<int>(alter >= 0 ? alter + 0.5 : alter - 0.5);
    return (octave + 1) * 12 + kStepSemitones[std::clamp(step, 0, 6)] + semitones;
}

CTabulatureNoteChunk* CMusicXmlImport::readTablatureNote(const CMusicXmlNoteNotations& notations,
                                                         CBeamChunkData* beam, CVerticalEventChunk* event,
                                                         int slot, int code, int dots, bool joins,
                                                         Cursor& cursor, const CMusicXmlPartRecord& record)
{
    // A chord tone joins the stem of the note before it, and another note gets a stem of its own
    // in its column and slot. The cursor keeps the new stem for the chord tones that follow.
    CTabulatureStemChunk* stem = joins ? cursor.lastTab : nullptr;
    if (!joins && event && slot >= 0 && CDurationChunk::IsValidCode(code)) {
        stem = CTabulatureStemChunk::CreateInVoice(m_transaction, event, slot, code);
        if (stem) {
            stem->ChangeDots(m_transaction, dots, false);
            if (beam) {
                beam->AssociateChunk(m_transaction, stem);
                beam->PlaceBeamEnds(m_transaction);
            }
            cursor.lastTab = stem;
        }
    }
    // Without a slot of its own the note joins the stem before, as a chord tone.
    if (!stem)
        stem = cursor.lastTab;
    // Null when no stem could be made and there was none before, for instance when the measure's
    // first note finds no slot.
    CMeasure* measure = stem ? stem->GetMeasure() : nullptr;
    if (!measure) {
        warn("Notes that found no free voice among the four of a staff were left out");
        return nullptr;
    }
    // String 1 is the highest line.
    const int lines = measure->GetVisibleStaffLineCount();
    // The score counts strings from the bottom, starting at 0: on six lines the file's string 1 is
    // 5 and its string 6 is 0.
    const int string = lines - notations.string;
    CTabulatureNoteChunk* note = CTabulatureNoteChunk::CreateInStem(m_transaction, stem, string);
    if (!note)
        return nullptr;
    note->ChangeParam(m_transaction, CTabulatureNoteChunk::kParamFret,
                      std::clamp(notations.fret, 0, CTabulatureNoteChunk::kMaxFret));
    applySlurs(notations, stem);
    // The note sounds its string's tuning and its fret. The score tunes its strings the standard way (a
    // six-line staff an octave above the sound): another tuning moves the note to a string and fret that
    // keep the pitch. Without a tuning in the file the string and fret are what the note is.
    const auto open = record.tuning.find(lines + 1 - notations.string);
    if (open == record.tuning.end())
        return note;
    // With an open string of 64 and fret 3 the note sounds 67; on a six-line staff the score's
    // value is an octave higher, 79. If the string and fret already give that in the score's
    // tuning, the note is finished.
    const int pitch = open->second + notations.fret;
    const int wanted = pitch + (lines == 6 ? 12 : 0);
    if (note->GetMidiPitch(false) == wanted)
        return note;
    // The note is asked again after the change, because there may be no string and fret that reach
    // the pitch. The warning tells which of the two happened.
    note->ChangeTabPitch(m_transaction, wanted);
    warn(note->GetMidiPitch(false) == wanted
             ? "Tablature notes of a tuning other than the score's are on the strings and frets that keep "
               "their "
               "pitches"
             : "Tablature notes that no string of the score's tuning reaches keep their string and fret, not "
               "their pitch");
    return note;
}

int CMusicXmlImport::readLyric(const CVLXmlElement* element, CVerticalEventChunk* event, const CStaff* staff,
                               int voice)
{
    CString number = "1", text, extend;
    getAttribute(element, "number", number);
    // Gives the verse counted from 0 that the note has an entry in, or -1 when the lyric is
    // dropped. A verse number that is no number reads as 0 and is dropped with the rest.
    const int verse = ParseInt(number.c_str());
    // Verses past the bound are dropped.
    if (verse < 1 || verse > kMaxVerses)
        return -1;
    // The sign that follows the syllable: a blank at the end of a word, "-" inside one and "_"
    // where an extender line begins.
    char separator = ' ';
    bool extended = false;
    for (const CVLXmlElement* child = element->GetFirstChild(); child; child = child->GetNextSibling()) {
        if (is(child, "text")) {
            // Texts and elisions are joined in the file's order, so two syllables on one note end
            // up in one entry. The white space inside a text is kept as it is.
            text += child->GetText();
        } else if (is(child, "elision")) {
            // Two syllables sung on one note, joined by the undertie.
            text += "\u203F";
        } else if (is(child, "syllabic")) {
            const CString syllabic = trimmedText(child);
            separator = syllabic == "begin" || syllabic == "middle" ? '-' : ' ';
        } else if (is(child, "extend")) {
            extended = true;
            getAttribute(child, "type", extend);
        }
    }
    // An extender belongs to a verse of one voice on one staff. Two voices with words can each
    // hold a syllable without disturbing the other.
    const auto key = std::make_tuple(staff, voice, verse - 1);
    if (text.IsEmpty()) {
        // An extend alone carries the melisma on to this note, and ends it there on "stop".
        if (extended && (extend == "stop" || extend == "continue" || m_openExtenders.count(key) > 0)) {
            event->SetLyricEntry(m_transaction, verse - 1, CLyricEntry("_", ' ', verse - 1));
            if (extend == "stop")
                m_openExtenders.erase(key);
            else
                m_openExtenders.insert(key);
        }
        return verse - 1;
    }
    if (text.GetLength() > kMaxLyricLength)
        return -1;
    // A new syllable ends the line of the one before. It opens its own when it comes with an
    // extend that starts one; an extend of type "stop" on a syllable opens nothing.
    m_openExtenders.erase(key);
    if (extended && (extend.IsEmpty() || extend == "start")) {
        separator = '_';
        m_openExtenders.insert(key);
    }
    event->SetLyricEntry(m_transaction, verse - 1, CLyricEntry(text, separator, verse - 1));
    return verse - 1;
}

void CMusicXmlImport::extendMelismas(CVerticalEventChunk* event, const CStaff* staff, int voice, bool rest,
                                     const std::set<int>& sung)
{
    // The notes of a melisma carry a lone "_" in the verse, which draws the extender line on to them; a
    // rest ends the melisma.
    for (auto it = m_openExtenders.begin(); it != m_openExtenders.end();) {
        // Entries of other staves, voices and verses with words on this note are passed by. The
        // iterator goes on in each branch, and after an erase it continues from the one that erase
        // gives, since the old one is no longer valid.
        const auto [openStaff, openVoice, verse] = *it;
        if (openStaff != staff || openVoice != voice || sung.count(verse) > 0) {
            ++it;
            continue;
        }
        if (rest) {
            it = m_openExtenders.erase(it);
            continue;
        }
        // An entry that is already there, for instance from a note of another voice in the same
        // column, is not overwritten.
        if (event->GetLyric(verse).IsEmpty())
            event->SetLyricEntry(m_transaction, verse, CLyricEntry("_", ' ', verse));
        ++it;
    }
}

bool CMusicXmlImport::readForward(const CVLXmlElement* element, CMusicXmlPartRecord& record, int index,
                                  Cursor& cursor)
{
    if (!element->GetFirstChild())
        return true;
    std::int64_t duration = 0;
    int staffIndex = 0, voice = -1;
    bool hasVoice = false;
    if (const CVLXmlElement* d = lastChild(element, "duration"))
        if (!readDuration(d, duration))
            return false;
    if (!readStaffChild(element, staffIndex))
        return false;
    if (const CVLXmlElement* v = lastChild(element, "voice")) {
        ReadInt(v, voice);
        hasVoice = true;
    }
    // Without a voice the element just moves the cursor. If a voice goes on after the gap,
    // readNote finds that its time is missing and fills it with hidden rests then.
    if (hasVoice && duration > 0) {
        CMeasure* measure = measureOf(record, staffIndex, index);
        if (!measure)
            return false;
        // A forward is time that nothing is printed in: the voice holds hidden rests there.
        addHiddenRests(measure, cursor.t, duration, importVoiceSlot(voice));
        // Records that the voice is filled up to here. Without it readNote would see a gap at the
        // voice's next note and add the same rests again. The key is the file's voice number, as
        // in readNote, and not the slot.
        m_voiceEnds[{measure->GetStaff(), voice}] = cursor.t + duration;
    }
    moveCursor(cursor, duration);
    return true;
}

void CMusicXmlImport::addHiddenRests(CMeasure* measure, std::int64_t from, std::int64_t length, int voice)
{
    // The time is cut into the longest note values (dotted or not) that fit, so that each rest is as long
    // as the time it stands for.
    const std::int64_t whole = std::int64_t(m_divisions) * 4;
    while (length > 0) {
        std::int64_t piece = 0;
        // Tries a whole, a half and so on down to a 128th, the dotted form before the plain one
        // from the half on. With 4 divisions a gap of 7 takes first 6, a dotted quarter, and then
        // 1, a 16th. The search stops where the divisions can no longer be halved evenly.
        for (int k = 0; k <= 7 && piece == 0; ++k) {
            if (whole % (std::int64_t(1) << k) != 0)
                break;
            const std::int64_t value = whole >> k;
            if (value % 2 == 0 && value * 3 / 2 <= length && k > 0)
                piece = value * 3 / 2;
            else if (value <= length)
                piece = value;
        }
        // What no note value of these divisions fills takes the nearest rest.
        if (piece == 0)
            piece = length;
        int code = 0, dots = 0;
        DurationToCode(piece, m_divisions, code, dots);
        // Rests share a column with notes of the same time by the same test as in readNote. Since
        // positions come from positionOf for both, equal times give equal columns.
        const std::uint32_t p = positionOf(from);
        CVerticalEventChunk* event = measure->FindVerticalEventAtPosition(p, true, false);
        if (event && (event->GetPosition() != p || event->GetGrace()))
            event = nullptr;
        if (!event)
            event = InsertVerticalEvent(m_transaction, measure, p);
        const int slot = !event ? -1 : event->IsVoiceSlotFree(voice) ? voice : event->GetFreeVoiceSlot();
        if (slot >= 0)
            if (CRestChunk* rest = CRestChunk::CreateInVoice(m_transaction, event, slot, code)) {
                rest->ChangeDots(m_transaction, dots, false);
                rest->SetHidden(TRUE);
            }
        // Goes on even when the column had no free slot and no rest was made. Each piece is above
        // 0, so the loop comes to an end.
        from += piece;
        length -= piece;
    }
}

void CMusicXmlImport::readNotations(const CVLXmlElement* element, CMusicXmlNoteNotations& notations)
{
    // A note may have several notations elements, and they all add to the same record. Nothing is
    // built here: the stem and head do not exist yet, and the apply functions use the record
    // later.
    for (const CVLXmlElement* child = element->GetFirstChild(); child; child = child->GetNextSibling()) {
        CString value;
        if (is(child, "tuplet")) {
            CMusicXmlNoteNotations::Tuplet tuplet;
            // Numbers are held between 0 and the limit, which keeps them apart from
            // kUnmarkedTuplet, the key of the groups without marks.
            if (getAttribute(child, "number", value))
                tuplet.number = std::clamp(ParseInt(value.c_str()), 0, kMaxTupletNumber);
            if (getAttribute(child, "type", value)) {
                tuplet.start = value == "start";
                tuplet.stop = value == "stop";
            }
            // The counts of this level alone, where the file gives them.
            const CVLXmlElement* a = lastChild(child, "tuplet-actual");
            const CVLXmlElement* n = lastChild(child, "tuplet-normal");
            const CVLXmlElement* an = a ? lastChild(a, "tuplet-number") : nullptr;
            const CVLXmlElement* nn = n ? lastChild(n, "tuplet-number") : nullptr;
            // Both counts are needed, each above 0. Otherwise both are set to 0, which tells
            // applyTuplet to work them out from the time modification.
            if (an && nn && ReadInt(an, tuplet.actual) && ReadInt(nn, tuplet.normal) &&
                (tuplet.actual <= 0 || tuplet.normal <= 0))
                tuplet.actual = tuplet.normal = 0;
            if (notations.tuplets.size() < std::size_t(kMaxTupletNumber))
                notations.tuplets.push_back(tuplet);
        } else if (is(child, "slur")) {
            int n = 1;
            if (getAttribute(child, "number", value))
                n = ParseInt(value.c_str());
            // Slurs that are open together are told apart by numbers 1 to 6, which give the slots
            // 0 to 5. Others are passed over, and glissandi follow the same rule.
            if (n < 1 || n > 6)
                continue;
            CMusicXmlNoteNotations::Slur& slur = notations.slurs[std::size_t(n - 1)];
            if (getAttribute(child, "type", value)) {
                // A note may stop one slur and start the next of the same number: both are kept.
                slur.start = slur.start || value == "start";
                slur.stop = slur.stop || value == "stop";
                slur.cont = slur.cont || value == "continue";
            }
            // 1 is above and 2 is below; 0, the default, leaves the side to the placing of the
            // slur, which asks just whether it is 2.
            if (getAttribute(child, "placement", value))
                slur.placement = value == "above" ? 1 : value == "below" ? 2 : slur.placement;
            if (slur.start && getAttribute(child, "line-type", value))
                slur.lineStyle = LineStyleOf(value);
        } else if (is(child, "tied")) {
            if (getAttribute(child, "type", value) && value == "start" &&
                getAttribute(child, "line-type", value))
                notations.tieStyle = LineStyleOf(value);
        } else if (is(child, "dynamics")) {
            // Kept as a pointer into the document and read after the note has a column, since a
            // mark needs a measure and a position.
            notations.dynamics.push_back(child);
        } else if (is(child, "glissando") || is(child, "slide")) {
            // A slide is drawn and played as the score's glissando, a straight line between the heads.
            int n = 1;
            if (getAttribute(child, "number", value))
                n = ParseInt(value.c_str());
            if (n < 1 || n > 6 || !getAttribute(child, "type", value))
                continue;
            (value == "start" ? notations.glissandoStarts : notations.glissandoStops) |=
                value == "start" || value == "stop" ? 1u << (n - 1) : 0u;
        } else if (is(child, "ornaments")) {
            readOrnaments(child, notations);
        } else if (is(child, "technical")) {
            if (const CVLXmlElement* s = lastChild(child, "string"))
                ReadInt(s, notations.string);
            if (const CVLXmlElement* f = lastChild(child, "fret"))
                ReadInt(f, notations.fret);
            if (lastChild(child, "down-bow"))
                notations.bowing = 255;
            else if (lastChild(child, "up-bow"))
                notations.bowing = 254;
        } else if (is(child, "articulations")) {
            readArticulations(child, notations);
        } else if (is(child, "fermata")) {
            // The value is the side: 1 for an inverted fermata below, and -1 for all others, which
            // stand above.
            notations.fermata = getAttribute(child, "type", value) && value == "inverted" ? 1 : -1;
        } else if (is(child, "arpeggiate")) {
            getAttribute(child, "direction", value);
            // 2 is an arpeggio drawn downwards and 1 is the plain one; 0 means that the note has
            // none.
            notations.arpeggio = value == "down" ? 2 : 1;
            if (value == "up")
                warn("Arpeggios pointing up are shown without their arrow");
        }
    }
}

void CMusicXmlImport::readArticulations(const CVLXmlElement* element, CMusicXmlNoteNotations& notations)
{
    static const struct
    {
        const char* name;
        int byte;
    } kMarks[] = {
        {"staccato", CArticulationSet::kStaccato},        {"accent", CArticulationSet::kAccent},
        {"strong-accent", CArticulationSet::kSoftAccent}, {"tenuto", CArticulationSet::kTenuto},
        {"staccatissimo", CArticulationSet::kStaccato},   {"spiccato", CArticulationSet::kStaccato}};
    for (const CVLXmlElement* child = element->GetFirstChild(); child; child = child->GetNextSibling()) {
        const CString& name = child->GetName();
        // The side that the file gives, or the marker for by rule. A byte of 0 in the record means
        // that the note does not have the mark, so both sides and the marker must differ from 0.
        const std::int8_t side = importMarkSide(child, CMusicXmlNoteNotations::kMarkByRule);
        const auto* mark = std::find_if(std::begin(kMarks), std::end(kMarks),
                                        [&](const auto& entry) { return name == entry.name; });
        if (mark != std::end(kMarks)) {
            notations.marks[std::size_t(mark->byte)] = side;
            if (name == "staccatissimo" || name == "spiccato")
                warn("Staccatissimo and spiccato marks are shown as staccato dots");
        } else if (name == "detached-legato") {
            // Detached legato is written as a dot and a line together, on the same side.
            notations.marks[CArticulationSet::kStaccato] = side;
            notations.marks[CArticulationSet::kTenuto] = side;
        } else if (name == "breath-mark") {
            notations.breath = true;
        } else {
            warn(format("Articulations the score has no symbol for (%s) are left out", name.c_str()));
        }
    }
}

void CMusicXmlImport::applyMarks(const CMusicXmlNoteNotations& notations, CDurationChunk* element)
{
    if (!element)
        return;
    // A rest can carry a fermata, so this comes before the part that is for stems alone. The first
    // one read on a chord stands.
    if (notations.fermata != 0 && element->GetFermata() == 0)
        element->ChangeFermata(m_transaction, notations.fermata);
    auto* stem = dynamic_cast<CStemChunk*>(element);
    if (!stem)
        return;
    // The notes of a chord add their marks to the chord's; the first side read stands.
    CArticulationSet marks = stem->GetArticulations();
    // Compared at the end, so that a note without new marks does not write to the stem.
    const CArticulationSet before = marks;
    for (int i = 0; i < CArticulationSet::kMarkCount; ++i) {
        const std::int8_t side = notations.marks[std::size_t(i)];
        if (side == 0 || marks.Get(i) != 0)
            continue;
        // Above until the rule places it, once the stems have their directions.
        marks.Set(i, static_cast<std::uint8_t>(side == CMusicXmlNoteNotations::kMarkByRule ? -1 : side));
        // The bit tells applyMarkSides which marks of the stem it may move. Those with a side from
        // the file get no bit and stay where they are.
        if (side == CMusicXmlNoteNotations::kMarkByRule)
            m_marksByRule[stem] |= 1u << i;
    }
    if (notations.bowing != 0 && marks.Get(CArticulationSet::kBowing) == 0)
        marks.Set(CArticulationSet::kBowing, notations.bowing);
    if (!(marks == before))
        stem->SetArticulations(marks);
}

void CMusicXmlImport::addBreath(CMeasure* measure, std::int64_t end)
{
    // The mark stands after the note, just before what follows it.
    const std::uint32_t at = positionOf(end);
    if (measure)
        CSimpleMeasureChunk::InsertInto(m_transaction, measure, vl::makeTag("brth"), at > 0 ? at - 1 : 0, 0);
}

void CMusicXmlImport::raiseJumpsOverVoltas()
{
    // A segno, coda or jump instruction on a barline where a volta begins or ends stands over its bracket.
    const CSystemManager& grid = m_part->GetSystemManager();
    // The test for the default position keeps a jump from rising twice when a barline is met more
    // than once, and leaves marks that were placed otherwise alone. A volta that ends counts like
    // one that begins, as its bracket reaches this barline too.
    for (int y = 0; y < grid.GetSystemCount(); ++y)
        for (CBarlineChunk* barline :
             {grid.GetSystem(y)->GetStartBarline(), grid.GetSystem(y)->GetEndBarline()})
            if (barline && (barline->GetEndingMask() != 0 || barline->IsEndingEnd()))
                for (CChunk* chunk : barline->GetJumps())
                    if (auto* jump = static_cast<CJumpChunk*>(chunk);
                        jump->GetPositionWord() == CJumpChunk::kDefaultPositionWord)
                        jump->SetPositionDirect(CJumpChunk::kDefaultPositionWord + kStackedMarkRise,
                                                jump->GetOffset());
}

void CMusicXmlImport::applyMarkSides()
{
    if (m_marksByRule.empty())
        return;
    const CSystemManager& grid = m_part->GetSystemManager();
    for (int y = 0; y < grid.GetSystemCount(); ++y)
        for (int s = 0; s < grid.GetStaffCount(); ++s) {
            const CMeasure* measure = grid.GetSystem(y)->GetMeasureAt(s);
            if (!measure)
                continue;
            // Whether one voice or several are in the measure decides where marks go, so it is
            // worked out for each measure anew.
            bool used[4] = {};
            measure->GetUsedVoices(used);
            const bool sharedStaff = std::count(std::begin(used), std::end(used), true) > 1;
            for (const CVerticalEventChunk* event : measure->GetVerticalEvents())
                for (int slot = 0; slot < CVerticalEventChunk::kSlots; ++slot) {
                    auto* stem = dynamic_cast<CStemChunk*>(event->GetVoiceElement(slot));
                    const auto found = stem ? m_marksByRule.find(stem) : m_marksByRule.end();
                    if (found == m_marksByRule.end())
                        continue;
                    // A whole note points where its stem would: by its voice beside others, else by the rule.
                    const std::int32_t length = stem->GetOwnStemLength();
                    // A length of 0 has no direction to read. With several voices the even slots
                    // point up and the odd ones down; alone, the stem rule says which way the stem
                    // would go.
                    const bool up = length != 0   ? length > 0
                                    : sharedStaff ? stem->GetVoiceSlot() % 2 == 0
                                                  : vl::stemDirectionByRule({stem}) > 0;
                    // A voice alone has its marks at the heads, opposite the stem: stem up gives
                    // marks below. With several voices they go to the stem's side, so that they
                    // stay outside and do not run into the other voice.
                    const bool above = sharedStaff ? up : !up;
                    CArticulationSet marks = stem->GetArticulations();
                    for (int i = 0; i < CArticulationSet::kMarkCount; ++i)
                        if (found->second & (1u << i))
                            marks.Set(i, static_cast<std::uint8_t>(above ? -1 : 1));
                    stem->SetArticulations(marks);
                }
        }
    // The marks have their final sides now, and the entries are keyed by stems that should not be
    // looked up again.
    m_marksByRule.clear();
}

void CMusicXmlImport::readOrnaments(const CVLXmlElement* element, CMusicXmlNoteNotations& notations)
{
    for (const CVLXmlElement* child = element->GetFirstChild(); child; child = child->GetNextSibling()) {
        CString value;
        if (is(child, "trill-mark")) {
            notations.trillMark = true;
        } else if (is(child, "turn") || is(child, "mordent") || is(child, "inverted-mordent")) {
            // Ornaments stand above the staff unless the file says otherwise.
            const int byte = is(child, "turn")      ? CArticulationSet::kTurn
                             : is(child, "mordent") ? CArticulationSet::kMordent
                                                    : CArticulationSet::kInvertedMordent;
            // These go into the same record as the articulations, and applyMarks puts them on the
            // stem. The side is fixed here, so applyMarkSides leaves them alone.
            notations.marks[std::size_t(byte)] = importMarkSide(child, -1);
        } else if (is(child, "wavy-line")) {
            int n = 1;
            if (getAttribute(child, "number", value))
                n = ParseInt(value.c_str());
            if (n < 1 || n > 6 || !getAttribute(child, "type", value))
                continue;
            if (value == "start")
                notations.wavyStarts |= 1u << (n - 1);
            else if (value == "stop")
                notations.wavyStops |= 1u << (n - 1);
        } else if (is(child, "accidental-mark")) {
            // The mark that follows a trill names its upper note.
            const std::uint8_t code = AccidentalCode(trimmedText(child));
            // Counts after a trill mark in the same ornaments element order; an accidental that
            // belongs to a turn or mordent is not taken over.
            if (notations.trillMark && code != vl::kNoAccidental)
                notations.trillAccidental = code;
        } else if (is(child, "tremolo")) {
            // Three strokes unless the file gives a number, which is held between 1 and 8. The
            // side is 1 for the first note of a pair, 2 for the second and 0 for a tremolo on a
            // single note.
            int strokes = 3;
            ReadInt(child, strokes);
            notations.tremoloStrokes = std::clamp(strokes, 1, 8);
            getAttribute(child, "type", value);
            notations.tremoloSide = value == "start" ? 1 : value == "stop" ? 2 : 0;
            // An unmeasured tremolo (buzz roll) has no strokes of its own: three stand for it.
            if (value == "unmeasured")
                notations.tremoloStrokes = 3;
        }
    }
}

void CMusicXmlImport::applyOrnaments(const CMusicXmlNoteNotations& notations, CStemChunk* stem,
                                     bool firstOfChord)
{
    // The stem is shared, so an ornament repeated on the other notes of a chord would make the
    // same line or trill again.
    if (!firstOfChord || !stem)
        return;
    if (notations.tremoloStrokes > 0) {
        CMeasure* measure = stem->GetMeasure();
        // The first note of a tremolo pair waits under its staff and slot, so that pairs in two
        // voices can overlap. A second note without a first finds nothing and makes no tremolo; a
        // new first replaces one that was left open.
        const auto key = std::make_pair(static_cast<const CStaff*>(measure ? measure->GetStaff() : nullptr),
                                        stem->GetVoice());
        if (notations.tremoloSide == 0) {
            CArticulationSet marks = stem->GetArticulations();
            marks.Set(CArticulationSet::kTremolo, static_cast<std::uint8_t>(notations.tremoloStrokes));
            stem->SetArticulations(marks);
        } else if (notations.tremoloSide == 1) {
            m_openTremolos[key] = stem;
        } else if (auto open = m_openTremolos.find(key); open != m_openTremolos.end()) {
            if (CLongTremoloChunkData* tremolo =
                    CLongTremoloChunkData::CreateForStems(m_transaction, open->second, stem))
                tremolo->SetProperty(CLongTremoloChunkData::kPropertyStrokes, notations.tremoloStrokes);
            m_openTremolos.erase(open);
        }
    }
    const std::uint32_t at = stem->GetPosition();
    // The trill's anchors go one unit before its first column and one after the column of this
    // stem, so that both notes are inside. For a trill on one note both stems are the same.
    auto makeTrill = [&](CStemChunk* first, std::uint8_t accidental) {
        if (CTrillChunkData* trill = CTrillChunkData::CreateInStaff(
                m_transaction, first->GetMeasure(), first->GetPosition() > 0 ? first->GetPosition() - 1 : 0,
                stem->GetMeasure(), std::min<std::uint32_t>(at + 1, 32768))) {
            trill->SetVoice(stem->GetVoice());
            trill->SetAccidental(accidental);
        }
    };
    // Each wavy line ends before a new one of its number begins, so a note can do both. The slot
    // is emptied even when the start was on another staff, where no trill is made; otherwise the
    // old start would be joined to a later stop.
    for (int n = 0; n < 6; ++n) {
        TrillSlot& slot = m_trillSlots[std::size_t(n)];
        if ((notations.wavyStops & (1u << n)) && slot.stem) {
            if (slot.stem->GetMeasure() &&
                slot.stem->GetMeasure()->GetStaff() == stem->GetMeasure()->GetStaff())
                makeTrill(slot.stem, slot.accidental);
            slot = TrillSlot{};
        }
        if (notations.wavyStarts & (1u << n))
            slot = TrillSlot{stem, notations.trillAccidental};
    }
    // A trill mark without a wavy line of its own holds the one note.
    if (notations.trillMark && !notations.wavyStarts)
        makeTrill(stem, notations.trillAccidental);
}

void CMusicXmlImport::applyGlissandi(const CMusicXmlNoteNotations& notations, CNoteChunk* head)
{
    for (int n = 0; n < 6; ++n) {
        // The slot keeps the head and not the stem, since the line runs from one head to another.
        // Stopping before starting lets a note in a chain end one line and begin the next.
        CNoteChunk*& open = m_glissandoSlots[std::size_t(n)];
        if ((notations.glissandoStops & (1u << n)) && open) {
            open->CreateGlissandoTo(m_transaction, head);
            open = nullptr;
        }
        if (notations.glissandoStarts & (1u << n))
            open = head;
    }
}

void CMusicXmlImport::readBeam(const CVLXmlElement* element, int key, CStaff* staff, CBeamChunkData*& beam,
                               int& hook)
{
    CString number = "1";
    getAttribute(element, "number", number);
    const CString text = trimmedText(element);
    // The first beam level alone decides which notes belong together; the score works out the
    // other levels from the note values. From those just the direction of a short hook is taken, 1
    // forward and -1 backward.
    if (ParseInt(number.c_str()) != 1) {
        if (text == "forward hook")
            hook = 1;
        else if (text == "backward hook")
            hook = -1;
        return;
    }
    auto open = m_openBeams.find(key);
    if (text == "begin") {
        // A second "begin" while the voice's beam is still open goes on with that beam. A new one
        // is kept under the key until its "end".
        if (open == m_openBeams.end()) {
            CBeamChunkData* made = CBeamChunkData::CreateInStaff(m_transaction, staff);
            if (!made)
                return;
            open = m_openBeams.emplace(key, made).first;
        }
        beam = open->second;
    } else if (text == "continue") {
        // Without an open beam, for instance when its beginning was left out of the file, the note
        // stays unbeamed.
        beam = open == m_openBeams.end() ? nullptr : open->second;
    } else if (text == "end") {
        if (open != m_openBeams.end()) {
            // The last note still gets the beam, and the entry goes away so that the voice's next
            // "begin" makes a new one.
            beam = open->second;
            m_openBeams.erase(open);
        }
    }
}

void CMusicXmlImport::applySlurs(const CMusicXmlNoteNotations& notations, CDurationChunk* stem)
{
    for (std::size_t i = 0; i < notations.slurs.size(); ++i) {
        const CMusicXmlNoteNotations::Slur& entry = notations.slurs[i];
        SlurSlot& slot = m_slurSlots[i];
        // Stop first: a note that ends a slur and begins the next of the same number does both.
        if (entry.stop && slot.measure) {
            // A slur belongs to the staff it starts on. If it ends on another, the measure is
            // followed up or down, staff by staff, to the one in the starting staff, and the end
            // anchor goes there at the stem's position. If no such measure is found, no slur is
            // made.
            CMeasure* end = stem->GetMeasure();
            CStaff* startStaff = slot.measure->GetStaff();
            while (end && end->GetStaff() != startStaff)
                end = end->GetStaff()->GetIndex() < startStaff->GetIndex() ? end->GetMeasureBelow(false)
                                                                           : end->GetMeasureAbove(false);
            if (end) {
                // One unit past the stem, and the start lies one before its own, so that the notes
                // at both ends are inside the span.
                const std::uint32_t to = std::min<std::uint32_t>(stem->GetPosition() + 1, 32768);
                if (CSlurChunkData* slur =
                        CSlurChunkData::CreateInStaff(m_transaction, slot.measure, slot.position, end, to)) {
                    slur->SetVoice(slot.voice);
                    slur->SetLineStyle(CArcChunkData::LineStyle(slot.lineStyle));
                    slur->PlaceAroundNotes(m_transaction, slot.placement == 2);
                    // Kept for finish, which has to set the anchors again after the spacing.
                    m_slursMade.push_back(slur);
                }
            }
            slot = SlurSlot{};
        }
        // The slur passes through a note of another voice, so it is no longer tied to the voice it
        // started in.
        if (entry.cont && slot.measure && stem->GetVoice() != slot.voice)
            slot.voice = -1;
        if (entry.start) {
            // The start is remembered until its stop, which may come in a later measure. A second
            // start of the same number replaces the first.
            slot.measure = stem->GetMeasure();
            slot.position = stem->GetPosition() > 0 ? stem->GetPosition() - 1 : 0;
            slot.voice = stem->GetVoice();
            slot.placement = entry.placement;
            slot.lineStyle = entry.lineStyle;
        }
    }
}

void CMusicXmlImport::applyTuplet(const CMusicXmlNoteNotations& notations, CVerticalEventChunk* event,
                                  int voice, std::int64_t advance)
{
    CMeasure* measure = event->GetMeasure();
    if (!measure || voice < 0)
        return;
    const CStaff* staff = measure->GetStaff();
    // Equal counts mean plain time. Marks and counts are looked at separately, since a file may
    // give tuplets with brackets, or just the counts on each note.
    const int actual = notations.actualNotes, normal = notations.normalNotes;
    const bool modified = actual != normal;
    const bool marked = !notations.tuplets.empty();
    // A marked tuplet, a note of other counts or one in plain time ends the unmarked group.
    const auto unmarked = m_openTuplets.find(TupletKey{staff, voice, kUnmarkedTuplet});
    if (unmarked != m_openTuplets.end() && advance > 0 &&
        (marked || !modified || unmarked->second.tuplet->GetActual() != actual ||
         unmarked->second.tuplet->GetNormal() != normal))
        m_openTuplets.erase(unmarked);
    if (!marked) {
        // Chord tones and grace notes take their place in a group only through its marks, and a middle
        // note of a marked tuplet joins it once the span reaches further.
        if (modified && advance > 0 && openMarkedRatio(staff, voice).first == 0)
            applyUnmarkedGroup(event, voice, advance, actual, normal);
        return;
    }
    // Tells at the end whether any of the note's marks led to a tuplet, so that a changed length
    // is not lost when all of them were left out.
    bool placed = false;
    for (std::size_t i = 0; i < notations.tuplets.size(); ++i) {
        CMusicXmlNoteNotations::Tuplet level = notations.tuplets[i];
        const TupletKey key{staff, voice, level.number};
        if (level.actual <= 0 || level.normal <= 0) {
            // The tuplet is already open or left out, and its counts were settled at its first
            // note. 1:1 is merely a filler so that the level passes as having counts.
            if (m_openTuplets.count(key) || m_unratedTuplets.count(key)) {
                level.actual = level.normal = 1;
            } else {
                // The time-modification holds the product of every level: this one is what the open ones
                // around it leave. Of several that start together without their counts, the innermost
                // takes that; the others cannot be told apart and are left out.
                const bool laterUnrated = std::any_of(
                    notations.tuplets.begin() + std::ptrdiff_t(i) + 1, notations.tuplets.end(),
                    [](const CMusicXmlNoteNotations::Tuplet& t) { return t.start && t.actual <= 0; });
                if (laterUnrated) {
                    warn("Tuplets that start at one note without their own counts keep their notes' lengths, "
                         "not all their brackets");
                    m_unratedTuplets.insert(key);
                    continue;
                }
                // Inside an open 3:2, a note with the modification 15:8 gives 15 * 2 = 30 over 8 *
                // 3 = 24, which reduces to 5:4, the inner tuplet's own ratio. With none open the
                // ratio is 0:0 and counts as 1:1.
                const auto [outerActual, outerNormal] = openMarkedRatio(staff, voice);
                std::int64_t a = std::int64_t(actual) * std::max<std::int64_t>(outerNormal, 1);
                std::int64_t n = std::int64_t(normal) * std::max<std::int64_t>(outerActual, 1);
                const std::int64_t g = std::gcd(a, n);
                level.actual = g > 0 && a / g <= INT_MAX ? int(a / g) : 1;
                level.normal = g > 0 && n / g <= INT_MAX ? int(n / g) : 1;
            }
        }
        // Later marks of a tuplet that was left out are passed over up to its stop, after which
        // the number is free again.
        if (m_unratedTuplets.count(key)) {
            if (level.stop)
                m_unratedTuplets.erase(key);
            continue;
        }
        applyTupletLevel(level, event, voice, advance);
        placed = true;
    }
    // A note whose only marks belong to tuplets left out keeps its length in a group of its own.
    if (!placed && modified && advance > 0 && openMarkedRatio(staff, voice).first == 0)
        applyUnmarkedGroup(event, voice, advance, actual, normal);
}

void CMusicXmlImport::applyUnmarkedGroup(CVerticalEventChunk* event, int voice, std::int64_t advance,
                                         int actual, int normal)
{
    // Uses the same path as a marked tuplet, under a key that no number in a file can have. It has
    // no stop mark; applyTupletLevel ends it by its time.
    CMusicXmlNoteNotations::Tuplet group;
    group.number = kUnmarkedTuplet;
    group.actual = actual;
    group.normal = normal;
    applyTupletLevel(group, event, voice, advance);
}

std::pair<std::int64_t, std::int64_t> CMusicXmlImport::openMarkedRatio(const CStaff* staff, int voice) const
{
    // The product of all marked tuplets open in this voice. 0 and 0 mean that there are none,
    // which callers test for, and a product starts from 1 at the first one found.
    std::int64_t actual = 0, normal = 0;
    for (auto it = m_openTuplets.lower_bound(TupletKey{staff, voice, kUnmarkedTuplet + 1});
         it != m_openTuplets.end() && std::get<0>(it->first) == staff && std::get<1>(it->first) == voice;
         ++it) {
        actual = std::max<std::int64_t>(actual, 1) * it->second.tuplet->GetActual();
        normal = std::max<std::int64_t>(normal, 1) * it->second.tuplet->GetNormal();
        // The products stay small enough for the 64-bit multiplications in applyTuplet. The keys
        // are ordered by staff, voice and number, so the walk meets the voice's tuplets in one
        // run, and the unmarked group lies just before its start.
        if (actual > INT_MAX || normal > INT_MAX)
            break;
    }
    return {actual, normal};
}

void CMusicXmlImport::applyTupletLevel(const CMusicXmlNoteNotations::Tuplet& level,
                                       CVerticalEventChunk* event, int voice, std::int64_t advance)
{
    CMeasure* measure = event->GetMeasure();
    const CStaff* staff = measure->GetStaff();
    const TupletKey key{staff, voice, level.number};
    auto open = m_openTuplets.find(key);
    // A tuplet is kept as a span around columns: one unit before its first and one after its last.
    // The end moves along with each marked note, and the notes in the span are collected again.
    const std::uint32_t q = event->GetPosition();
    if (open == m_openTuplets.end()) {
        // Counts of 0 or past the bound make no tuplet, nor do 1:1 ones.
        if ((level.actual == level.normal) || !CTupletChunkData::IsValidCount(level.actual) ||
            !CTupletChunkData::IsValidCount(level.normal))
            return;
        CTupletChunkData* tuplet = CTupletChunkData::CreateSpan(
            m_transaction, measure, q > 0 ? q - 1 : 0, measure, std::min<std::uint32_t>(q + 1, 32768));
        if (!tuplet)
            return;
        // The bracket shows the first count alone, a 3 for 3:2.
        char label[16];
        std::snprintf(label, sizeof label, "%d", level.actual);
        tuplet->ChangeData(m_transaction, level.actual, level.normal, CString(label));
        tuplet->SetVoice(voice);
        tuplet->CollectElements();
        // Remembered for the end of the measure, where the voices may change slots and the tuplet
        // has to follow.
        m_measureTuplets.push_back(tuplet);
        open = m_openTuplets.emplace(key, OpenTuplet{tuplet}).first;
    } else if (CLongChunkEnd* end = open->second.tuplet->GetEndAnchor()) {
        end->MoveTo(m_transaction, std::min<std::uint32_t>(q + 1, 32768));
        open->second.tuplet->CollectElements();
    }
    bool ends = level.stop;
    if (level.number == kUnmarkedTuplet && advance > 0) {
        // The group fills when its time is a whole number of the tuplet's beats, each `actual` times its
        // shortest note.
        OpenTuplet& group = open->second;
        // Three notes of 2 in a 3:2 give a time of 6 and a shortest of 2, and 6 % (2 * 3) is 0:
        // the group is full. A 4 followed by a 2 is not full at first, as 4 % 12 is 4, and then
        // is, as 6 % 6 is 0. Neither factor is 0, because advance is above 0 here.
        group.time += advance;
        group.shortest = group.shortest > 0 ? std::min(group.shortest, advance) : advance;
        ends = group.time % (group.shortest * level.actual) == 0;
    }
    if (ends) {
        // Collected once more now that the span is final, so that the bracket is placed around all
        // its notes.
        open->second.tuplet->CollectElements();
        open->second.tuplet->PlaceBracket(m_transaction);
        m_openTuplets.erase(open);
    }
}

bool CMusicXmlImport::takeTies(CNoteBaseChunk* note, bool start, bool stop, int style)
{
    // The open tie is closed before this note is entered as a new start. The other way round a
    // note in the middle of a chain would find itself as the newest start.
    const bool tied = closeTie(note, stop);
    if (start) {
        m_openTies.push_back(note);
        if (style != 0)
            m_tieStyles[note] = style;
    }
    return tied;
}

bool CMusicXmlImport::closeTie(CNoteBaseChunk* note, bool continues)
{
    // Gives true when a tie was made. readNote then leaves the accidental alone.
    const CDurationChunk* owner = note->GetOwner();
    const CMeasure* measure = owner ? owner->GetMeasure() : nullptr;
    // A tie joins a note to the next one of its pitch (on tablature, of its string): the newest open start
    // is the one it ends, and a note of that pitch in the same voice that continues no tie ends the open
    // one unjoined (a start without its stop must not tie a note far later).
    for (auto it = m_openTies.rbegin(); it != m_openTies.rend(); ++it) {
        CNoteBaseChunk* begin = *it;
        const CDurationChunk* beginOwner = begin->GetOwner();
        const CMeasure* from = beginOwner ? beginOwner->GetMeasure() : nullptr;
        if (!begin->TiesTo(*note) || !from || !measure || from->GetStaff() != measure->GetStaff())
            continue;
        // A note that does not continue a tie ends an open one in its own voice only; the same
        // pitch in another voice leaves it open.
        if (!continues && beginOwner->GetVoiceSlot() != owner->GetVoiceSlot())
            continue;
        // The entry goes whether a tie is made or not. next and base turn the backward iterator
        // into the forward one of the same element. The iterator is not valid after that, and each
        // path below leaves the function.
        m_openTies.erase(std::next(it).base());
        const auto styled = m_tieStyles.find(begin);
        const int style = styled != m_tieStyles.end() ? styled->second : 0;
        if (styled != m_tieStyles.end())
            m_tieStyles.erase(styled);
        if (!continues)
            return false;
        // Below the middle line the tie curves downwards, and from the middle line up it curves
        // above, which keeps it off the stem of a note in a single voice.
        const int below = (begin->GetTiePosition() & vl::kStepMask) < vl::kMiddleLine ? 1 : 0;
        CTieChunkData* tie = begin->CreateTie(m_transaction, note, false, below);
        if (tie)
            tie->SetLineStyle(CArcChunkData::LineStyle(style));
        return tie != nullptr;
    }
    return false;
}

bool CMusicXmlImport::placedBelow(const CVLXmlElement* element)
{
    // Dynamics and hairpins stand below the staff unless the file puts them above.
    CString placement;
    return !getAttribute(element, "placement", placement) || placement != "above";
}

// --- Directions --------------------------------------------------------------------------------------

bool CMusicXmlImport::readDirection(const CVLXmlElement* element, CMusicXmlPartRecord& record, int index,
                                    const Cursor& cursor)
{
    if (!element->GetFirstChild())
        return true;
    int staffIndex = 0, voice = -1;
    if (!readStaffChild(element, staffIndex))
        return false;
    // The voice becomes a slot. Without the element it stays -1, and the hairpin is not bound to a
    // voice.
    if (const CVLXmlElement* v = lastChild(element, "voice")) {
        ReadInt(v, voice);
        voice = importVoiceSlot(voice);
    }
    CMeasure* measure = measureOf(record, staffIndex, index);
    if (!measure)
        return false;
    // All marks of the direction share this position. Line starts and dynamics go one unit before
    // it, so that the note at this time is inside or after them.
    const std::uint32_t q = positionOf(cursor.t);
    const bool below = placedBelow(element);
    // Words stand above the staff unless the file puts them below; the pieces of one direction are one text.
    CString placement, words;
    const bool wordsBelow = getAttribute(element, "placement", placement) && placement == "below";
    for (const CVLXmlElement* type = element->GetFirstChild(); type; type = type->GetNextSibling()) {
        if (!is(type, "direction-type"))
            continue;
        for (const CVLXmlElement* child = type->GetFirstChild(); child; child = child->GetNextSibling()) {
            CString value;
            if (is(child, "dynamics")) {
                createDynamics(child, measure, q > 0 ? q - 1 : 0, below);
            } else if (is(child, "wedge")) {
                int kind = 0, n = 1;
                // 1 opens a crescendo, 2 a diminuendo and 3 closes either. Other types, such as
                // "continue", are 0 and passed over.
                if (getAttribute(child, "type", value))
                    kind = value == "crescendo" ? 1 : value == "diminuendo" ? 2 : value == "stop" ? 3 : 0;
                if (getAttribute(child, "number", value))
                    n = ParseInt(value.c_str());
                if (kind == 0 || n < 1 || n > 6)
                    continue;
                WedgeSlot& slot = m_wedgeSlots[std::size_t(n - 1)];
                if (kind != 3) {
                    // Keeps the start until the stop comes, which may be in a later measure. The
                    // side is the one given at the start; the direction that stops the line does
                    // not change it.
                    slot = WedgeSlot{kind, measure, q, below, CString()};
                } else if (slot.measure) {
                    if (CHairpinChunkData* hairpin = CHairpinChunkData::CreateInStaff(
                            m_transaction, slot.measure, slot.position > 0 ? slot.position - 1 : 0, measure,
                            std::min<std::uint32_t>(q + 1, 32768), slot.kind)) {
                        hairpin->SetVoice(voice);
                        if (slot.below)
                            hairpin->ChangeBasePitchEx(m_transaction, kHairpinBelowWord);
                    }
                    slot = WedgeSlot{};
                }
            } else if (is(child, "octave-shift")) {
                readOctaveShift(child, measure, q);
            } else if (is(child, "pedal")) {
                // An element without attributes says neither start nor stop and is passed over.
                // All types but "stop" press the pedal.
                if (!child->GetFirstAttribute())
                    continue;
                getAttribute(child, "type", value);
                CPedalChunk::Create(m_transaction, measure, value == "stop" ? 0 : 1, q);
            } else if (is(child, "words")) {
                // The pieces are joined, even from several direction-types, and written once after
                // the loop. Dashes that make a crescendo line out of them take the words away, so
                // that they are not printed twice.
                words += child->GetText();
            } else if (is(child, "dashes")) {
                if (readDashes(child, words, measure, q, wordsBelow))
                    words = CString();
            } else if (is(child, "metronome")) {
                readMetronome(child, measure, q);
            } else if (is(child, "rehearsal")) {
                readRehearsal(child, measure, q);
            } else if (is(child, "segno") || is(child, "coda")) {
                // A sign late in the measure belongs to the barline after it.
                addJump(index, is(child, "segno") ? CJumpChunk::kSegno : CJumpChunk::kCoda,
                        q < kMeasureScale / 2);
            }
        }
    }
    // Runs after all children are read, with whatever words are left. An empty text does nothing.
    readWords(words, measure, q, wordsBelow, index);
    return true;
}

void CMusicXmlImport::readWords(const CString& words, CMeasure* measure, std::uint32_t position, bool below,
                                int index)
{
    // Trimmed here and not piece by piece, so that the blanks between joined pieces stay.
    CString text = words;
    text.Trim();
    if (text.IsEmpty())
        return;
    if (text.GetLength() > kMaxWordsLength) {
        warn("Words longer than 1000 bytes are left out");
        return;
    }
    // Instructions to jump belong to the barline that ends the measure.
    if (const int kind = JumpKindOfWords(text)) {
        addJump(index, kind, false);
        return;
    }
    // New words stand above the staff. Those below get their fixed position, and stackAbove leaves
    // them alone, because it looks at marks above the staff.
    if (CExpressionChunk* expression = CExpressionChunk::Create(m_transaction, measure, position)) {
        expression->SetName(text);
        if (below)
            expression->SetPositionWord(kWordsBelowWord);
        stackAbove(expression);
    }
}

int CMusicXmlImport::CrescendoKindOfWords(const CString& words)
{
    // "Crescendo", "cresc." and "cresc. poco a poco" give 1, while "dim.", "diminuendo" and
    // "decresc." give 2. Just the beginning is compared, so "poco cresc." gives 0 and stays words.
    std::string text = words.str();
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const auto begins = [&](const char* prefix) { return text.compare(0, std::strlen(prefix), prefix) == 0; };
    if (begins("cresc"))
        return 1;
    return begins("dim") || begins("decresc") ? 2 : 0;
}

bool CMusicXmlImport::readDashes(const CVLXmlElement* element, const CString& words, CMeasure* measure,
                                 std::uint32_t position, bool below)
{
    // Gives true when the line has taken over the words before it; the caller then clears them. A
    // stop gives false, as any words beside it are separate.
    CString type, value;
    int n = 1;
    if (getAttribute(element, "number", value))
        n = ParseInt(value.c_str());
    if (n < 1 || n > 6 || !getAttribute(element, "type", type))
        return false;
    // Dashes have their own slots, apart from the wedges, since the file numbers the two kinds
    // separately.
    WedgeSlot& slot = m_dashSlots[std::size_t(n - 1)];
    if (type == "start") {
        CString text = words;
        text.Trim();
        const int kind = CrescendoKindOfWords(text);
        // Dashes after other words, such as a ritardando, open no line. The words stay with the
        // caller and are written as text.
        if (kind == 0)
            return false;
        // The line shows its own words unless they are the ones it draws by itself.
        slot =
            WedgeSlot{kind, measure, position, below, text == "cresc." || text == "dim." ? CString() : text};
        return true;
    }
    if (type == "stop" && slot.measure) {
        if (CCrescendoChunkData* line = CCrescendoChunkData::CreateInStaff(
                m_transaction, slot.measure, slot.position > 0 ? slot.position - 1 : 0, measure,
                std::min<std::uint32_t>(position + 1, 32768), slot.kind)) {
            if (!slot.words.IsEmpty())
                line->SetUncommonName(slot.words);
            if (slot.below)
                line->ChangeBasePitchEx(m_transaction, kHairpinBelowWord);
        }
        slot = WedgeSlot{};
    }
    return false;
}

void CMusicXmlImport::stackAbove(CMeasureSimplePosChunk* mark)
{
    // Words, metronome and rehearsal marks over one note stand one above the other, in the file's order.
    const CMeasure* measure = mark ? mark->GetMeasure() : nullptr;
    // Marks below the staff are not stacked. A null mark, when its creation failed, is let through
    // and ends here.
    if (!measure || mark->GetPositionWord() < kAboveStaffWords)
        return;
    // The mark goes one rise above the highest mark already at its position: the first keeps its
    // own place, the second is one rise up and the third two. Compared are words, tempo and
    // rehearsal marks; all must be of a type that has a position word, or the cast would not hold.
    std::uint32_t word = mark->GetPositionWord();
    for (const CMeasureChunk* chunk : measure->GetChunks()) {
        const std::uint32_t tag = chunk->GetTag();
        if (chunk == mark || chunk->GetPosition() != mark->GetPosition() ||
            (tag != vl::makeTag("expr") && tag != vl::makeTag("temk") && tag != vl::makeTag("fing")))
            continue;
        word = std::max(word, static_cast<const CMeasureSimplePosChunk*>(chunk)->GetPositionWord() +
                                  kStackedMarkRise);
    }
    mark->SetPositionWord(word);
}

void CMusicXmlImport::readMetronome(const CVLXmlElement* element, CMeasure* measure, std::uint32_t position)
{
    // Counts the beat units, because two of them mean that one note value equals another. The type
    // and dots are taken from the first.
    int units = 0, dots = 0, tempo = 0;
    CString type;
    const CVLXmlElement* perMinute = nullptr;
    for (const CVLXmlElement* child = element->GetFirstChild(); child; child = child->GetNextSibling()) {
        if (is(child, "beat-unit") && ++units == 1)
            type = trimmedText(child);
        else if (is(child, "beat-unit-dot") && units == 1)
            ++dots;
        else if (is(child, "per-minute"))
            perMinute = child;
    }
    // "c. 120" reads as no number and is left out below, while "120.5" reads as 120. An unknown
    // note value gives no valid code and ends the same way.
    const int code = TypeToCode(type);
    // A metric modulation (a note value equals another) or a tempo without a number has no mark here.
    if (units != 1 || !perMinute || !ReadInt(perMinute, tempo) || tempo <= 0 ||
        !CDurationChunk::IsValidCode(code)) {
        warn("Metronome marks other than a note value and a number of beats per minute are left out");
        return;
    }
    if (CTempoMarkChunk* mark = CTempoMarkChunk::Create(m_transaction, measure, position, newId())) {
        // Dots and tempo are cut to what the mark can hold instead of being refused.
        mark->SetData(code, std::min(dots, 3), std::min(tempo, kMaxTempo), true);
        stackAbove(mark);
    }
}

void CMusicXmlImport::readRehearsal(const CVLXmlElement* element, CMeasure* measure, std::uint32_t position)
{
    const CString text = trimmedText(element);
    // The number is written back and compared with the text, so that "01" or "5a" do not pass as 1
    // or 5 but stay words.
    const int number = ParseInt(text.c_str());
    // The score's rehearsal marks are the numbers 1 to 10; letters and longer numbers stay words.
    if (number >= 1 && number <= CRehearsalChunk::kMarkCount && text == CString(std::to_string(number))) {
        stackAbove(CSimpleMeasureChunk::InsertInto(m_transaction, measure, vl::makeTag("fing"), position,
                                                   std::uint32_t(number - 1)));
        return;
    }
    if (text.IsEmpty() || text.GetLength() > kMaxWordsLength)
        return;
    warn("Rehearsal marks other than the numbers 1 to 10 are shown as words");
    if (CExpressionChunk* expression = CExpressionChunk::Create(m_transaction, measure, position)) {
        expression->SetName(text);
        stackAbove(expression);
    }
}

void CMusicXmlImport::addJump(int index, int kind, bool atStart)
{
    CSystem* system = m_part->GetSystemManager().GetSystem(index);
    // A jump at the start of a measure goes to the barline before it, all others to the one that
    // ends it. Without that barline nothing is added.
    CBarlineChunk* barline = !system   ? nullptr
                             : atStart ? system->GetStartBarline()
                                       : system->GetEndBarline();
    // Each part of the file may repeat the part's jumps: one of a kind each barline.
    if (barline && !barline->HasJump(kind))
        COpJumpSymbolIns::Apply(barline, newId(), kind);
}

bool CMusicXmlImport::readOctaveShift(const CVLXmlElement* element, CMeasure* measure, std::uint32_t position)
{
    CString value;
    int n = 1, size = 8;
    if (getAttribute(element, "number", value))
        n = ParseInt(value.c_str());
    if (getAttribute(element, "size", value))
        size = ParseInt(value.c_str());
    if (n < 1 || n > 6 || !getAttribute(element, "type", value))
        return false;
    // The slot is read by writtenOctaveShift for each note that follows, so the line takes effect
    // with the next note in the file, and the stop ends it in the same way.
    OctaveSlot& slot = m_octaveSlots[std::size_t(n - 1)];
    if (value == "up" || value == "down") {
        // The file's notes keep their pitch: under a line "down" (8va) they are written lower.
        const int octaves = size >= 15 ? 2 : 1;
        if (octaves == 2)
            warn("Octave lines of two octaves (15ma, 15mb) are shown as lines of one octave");
        const bool alta = value == "down";
        // The written shift is one octave for lines of two octaves as well, so that it matches the
        // line that is drawn and the notes keep their pitch.
        slot = OctaveSlot{alta ? CAll8ChunkData::kAlta : CAll8ChunkData::kBassa, measure, position,
                          alta ? 1 : -1};
        return true;
    }
    if (value != "stop" || !slot.measure)
        return false;
    // The line ends before the note that stands where the file stops it.
    CAll8ChunkData::CreateInStaff(m_transaction, slot.measure, slot.position > 0 ? slot.position - 1 : 0,
                                  measure, position > 0 ? position - 1 : 0, slot.kind);
    // Emptied so that the notes after the stop are written at their own pitch again.
    slot = OctaveSlot{};
    return true;
}

void CMusicXmlImport::closeOctaveLines()
{
    // The notes were written shifted since the line began: a line the file never stops runs on to the
    // end of its staff, so that they keep their pitch.
    for (OctaveSlot& slot : m_octaveSlots) {
        // Slots without an open line give null here and are just cleared. The line ends at the far
        // end of the staff's last measure.
        CStaff* staff = slot.measure ? slot.measure->GetStaff() : nullptr;
        if (staff && staff->GetMeasureCount() > 0)
            CAll8ChunkData::CreateInStaff(
                m_transaction, slot.measure, slot.position > 0 ? slot.position - 1 : 0,
                staff->GetMeasureAt(staff->GetMeasureCount() - 1), 32768, slot.kind);
        slot = OctaveSlot{};
    }
}

int CMusicXmlImport::writtenOctaveShift(const CStaff* staff) const
{
    // Adds up the lines open on this staff, 1 for each that sounds higher and -1 for each that
    // sounds lower. Lines on the other staves of the part do not count.
    int octaves = 0;
    for (const OctaveSlot& slot : m_octaveSlots)
        if (slot.measure && slot.measure->GetStaff() == staff)
            octaves += slot.octaves;
    return octaves;
}

void CMusicXmlImport::createDynamics(const CVLXmlElement* element, CMeasure* measure, std::uint32_t position,
                                     bool below)
{
    if (!measure)
        return;
    // One element may hold several marks, and each becomes its own at the same position. A mark
    // without any counterpart is left out with a warning, and the others still go in.
    for (const CVLXmlElement* child = element->GetFirstChild(); child; child = child->GetNextSibling()) {
        const CString& name = child->GetName();
        int kind = DynamicsKind(name);
        const int nearest = kind == 0 ? NearestDynamicsKind(name) : 0;
        if (kind == 0 && nearest == 0) {
            warn(format("Dynamics marks the score has no symbol for (%s) are left out", name.c_str()));
            continue;
        }
        if (nearest != 0) {
            warn(format("Dynamics marks the score has no symbol for (%s) show their letters and play as the "
                        "nearest it has",
                        name.c_str()));
            kind = nearest;
        }
        CDynaSymbolChunk* mark = CDynaSymbolChunk::Create(m_transaction, measure, kind, position);
        // Mark names that the score does have are drawn by their kind and need no letters of their
        // own.
        if (mark && nearest != 0)
            mark->SetName(name);
        if (mark && below)
            mark->SetPositionWord(kDynamicsBelowWord);
    }
}

// --- Chord symbols -----------------------------------------------------------------------------------

namespace {

// The note byte of a root or bass: letter 1 (C) to 7 (B) and the sharp or flat bit; 0 when the first
// child is not the step or the letter is no note's.
std::uint8_t chordNote(const CVLXmlElement* element, const char* stepName, const char* alterName)
{
    // Reads the format's fixed order: the step first and the alter right after it. An alter other
    // than "1" or "-1" leaves the plain letter.
    const CVLXmlElement* step = element->GetFirstChild();
    if (!is(step, stepName))
        return 0;
    const int letter = stepOf(trimmedText(step));
    if (letter < 0)
        return 0;
    // Counts from 1 so that 0 can mean no note. B flat is 7 with the flat bit.
    std::uint8_t note = std::uint8_t(letter + 1);
    if (const CVLXmlElement* alter = step->GetNextSibling(); is(alter, alterName)) {
        const CString text = trimmedText(alter);
        if (text == "1")
            note |= CGuitarChunkData::kSharp;
        else if (text == "-1")
            note |= CGuitarChunkData::kFlat;
    }
    return note;
}

} // namespace

bool CMusicXmlImport::readHarmony(const CVLXmlElement* element, CMusicXmlPartRecord& record, int index,
                                  const Cursor& cursor)
{
    // Each kind of the file is split into the three text fields of the score's chord symbol:
    // tonality, extension and what follows them. The degrees are added to the last of these, so
    // the "(b5)" of a half-diminished chord comes before them.
    static const struct
    {
        const char* kind;
        const char* tonality;
        const char* extension;
        const char* augmentation;
    } kKinds[] = {
        {"major", "", "", ""},
        {"minor", "min", "", ""},
        {"augmented", "aug", "", ""},
        {"diminished", "dim", "", ""},
        {"dominant", "", "7", ""},
        {"major-seventh", "maj", "7", ""},
        {"minor-seventh", "min", "7", ""},
        {"diminished-seventh", "dim", "7", ""},
        {"augmented-seventh", "aug", "7", ""},
        // Half-diminished is a minor seventh chord with a flat fifth.
        {"half-diminished", "min", "7", "(b5)"},
        {"major-minor", "min", "", "(maj7)"},
        {"major-sixth", "", "6", ""},
        {"minor-sixth", "min", "6", ""},
        {"dominant-ninth", "", "9", ""},
        {"major-ninth", "maj", "9", ""},
        {"minor-ninth", "min", "9", ""},
        {"dominant-11th", "", "11", ""},
        {"major-11th", "maj", "11", ""},
        {"minor-11th", "min", "11", ""},
        {"dominant-13th", "", "13", ""},
        {"major-13th", "maj", "13", ""},
        {"minor-13th", "min", "13", ""},
        {"suspended-second", "", "", "sus2"},
        {"suspended-fourth", "", "", "sus4"},
        {"Neapolitan", "", "", "N"},
        {"Italian", "", "", "It"},
        {"French", "", "", "Fr"},
        {"German", "", "", "Ge"},
        {"pedal", "", "", "ped"},
        {"power", "", "", "5"},
        {"Tristan", "", "", "Tristan"},
    };
    // Of root, kind and bass the first is taken, which makes one symbol of an element that holds
    // several chords. Offset and frame count by the last.
    const CVLXmlElement *root = nullptr, *kind = nullptr, *bass = nullptr, *offset = nullptr, *frame = nullptr;
    std::vector<const CVLXmlElement*> degrees;
    for (const CVLXmlElement* child = element->GetFirstChild(); child; child = child->GetNextSibling()) {
        if (is(child, "root") && !root)
            root = child;
        else if (is(child, "kind") && !kind)
            kind = child;
        else if (is(child, "bass") && !bass)
            bass = child;
        else if (is(child, "degree"))
            degrees.push_back(child);
        else if (is(child, "offset"))
            offset = child;
        else if (is(child, "frame"))
            frame = child;
    }
    int staffIndex = 0;
    if (!readStaffChild(element, staffIndex))
        return false;
    if (!root || !kind)
        return true;
    CGuitarChunkData chord;
    chord.root = chordNote(root, "root-step", "root-alter");
    if (chord.root == 0)
        return true;
    const CString kindText = trimmedText(kind);
    const auto* row = std::find_if(std::begin(kKinds), std::end(kKinds),
                                   [&](const auto& entry) { return kindText == entry.kind; });
    // A kind that is not in the table leaves the symbol out; the measure goes on without it.
    if (row == std::end(kKinds))
        return true;
    if (bass)
        chord.bass = chordNote(bass, "bass-step", "bass-alter");
    std::string augmentation = row->augmentation;
    CString value;
    const bool parentheses = getAttribute(kind, "parentheses-degrees", value) && value == "yes";
    bool open = false;
    for (const CVLXmlElement* degree : degrees) {
        if (getAttribute(degree, "print-object", value) && value == "no")
            continue;
        // Value, alter and type have to follow each other in this order. A degree that lacks one
        // of them, or has a number outside 1 to 99, is passed over and the chord keeps the rest.
        const CVLXmlElement* v = degree->GetFirstChild();
        const CVLXmlElement* a = v ? v->GetNextSibling() : nullptr;
        const CVLXmlElement* t = a ? a->GetNextSibling() : nullptr;
        int number = 0, alter = 0;
        if (!is(v, "degree-value") || !is(a, "degree-alter") || !is(t, "degree-type") ||
            !ReadInt(v, number) || number <= 0 || number > 99 || trimmedText(t).IsEmpty())
            continue;
        ReadInt(a, alter);
        const bool plusMinus = getAttribute(a, "plus-minus", value) && value == "yes";
        // An alter of 1 gives "#9", or "+9" when the file asks for plus and minus, and one of 0
        // gives "add9". Without an alteration just added degrees are written; a degree taken away
        // has no sign here.
        const char* sign = alter > 0 ? (plusMinus ? "+" : "#") : alter < 0 ? (plusMinus ? "-" : "b") : "add";
        if (alter == 0 && trimmedText(t) != "add")
            continue;
        const std::string text = sign + std::to_string(number);
        // All degrees share one pair of brackets: after "(b5)" the closing one is taken off again
        // and "#9)" added, which gives "(b5#9)". open tells whether the bracket is one opened by
        // this loop and not one from the table.
        if (parentheses) {
            if (open && (augmentation.empty() || augmentation.back() != ')'))
                continue;
            if (open)
                augmentation.pop_back();
            else
                augmentation += "(";
            open = true;
            augmentation += text + ")";
        } else {
            augmentation += text;
        }
    }
    CGuitarChordChunk::SetChordTextField(chord.tonality.data(), row->tonality,
                                         CGuitarChunkData::kTonalityWidth);
    CGuitarChordChunk::SetChordTextField(chord.extension.data(), row->extension,
                                         CGuitarChunkData::kExtensionWidth);
    CGuitarChordChunk::SetChordTextField(chord.augmentation.data(), augmentation.c_str(),
                                         CGuitarChunkData::kAugmentationWidth);
    // The display choice: name, fretboard or both, from print-object and print-frame.
    CString printObject, printFrame;
    const bool hasObject = getAttribute(element, "print-object", printObject);
    const bool hasFrame = getAttribute(element, "print-frame", printFrame);
    // print-frame "no" gives 3. Otherwise print-object chooses: 2 when the attribute is missing, 0
    // for "no" and 1 for other values. Without print-frame the choice is 3 if there is no frame
    // element, else 0.
    int display = 0;
    if (hasFrame)
        display = printFrame == "no" ? 3 : !hasObject ? 2 : printObject == "no" ? 0 : 1;
    else if (!frame)
        display = 3; // a harmony without a frame has no fingering to show: an empty grid reads as none
    CMeasure* measure = measureOf(record, staffIndex, index);
    if (!measure)
        return false;
    // The offset (in divisions) moves the symbol from the cursor's time.
    std::int64_t t = cursor.t;
    if (offset) {
        // The offset may be negative. The sum is held inside the measure, so a symbol meant for
        // the next measure stands at the end of this one.
        int divisions = 0;
        ReadInt(offset, divisions);
        t = std::clamp<std::int64_t>(t + divisions, 0, spreadLength());
    }
    if (frame)
        ReadFrame(frame, chord);
    CGuitarChordChunk* symbol = CGuitarChordChunk::CreateInMeasure(m_transaction, measure, positionOf(t));
    if (!symbol)
        return true;
    symbol->ChangeChord(m_transaction, chord, display);
    if (hasObject && printObject == "no")
        symbol->SetHidden(TRUE);
    // Runs after the symbol is in the measure, since it looks for neighbours in the measure's own
    // list.
    spreadChordSymbols(measure, symbol);
    return true;
}

void CMusicXmlImport::spreadChordSymbols(CMeasure* measure, CGuitarChordChunk* symbol)
{
    // Symbols sharing one position spread over the second half of the gap since the column before
    // them: the newest leftmost, the first read keeping the position.
    const std::vector<CMeasureChunk*>& chunks = measure->GetChunks();
    // The walk goes backwards from the new symbol. If the next symbol before it stands elsewhere,
    // nothing shares its place. Once one shares it, all symbols back to the column before are
    // taken, as those spread earlier have already left the common position.
    const auto at = std::find(chunks.begin(), chunks.end(), symbol);
    if (at == chunks.end())
        return;
    const std::uint32_t p = symbol->GetPosition();
    std::vector<CMeasureChunk*> list{symbol};
    std::int64_t b = 0;
    for (auto it = std::make_reverse_iterator(at); it != chunks.rend(); ++it) {
        const std::uint32_t tag = (*it)->GetTag();
        if (tag == vl::makeTag("guch")) {
            if (list.size() == 1 && (*it)->GetPosition() != p)
                return;
            list.push_back(*it);
        } else if (tag == vl::makeTag("vert")) {
            b = (*it)->GetPosition();
            break;
        }
    }
    if (list.size() < 2 || b > p)
        return;
    // Spread earlier, the group no longer stands in reading order: the newest first, as ids grow.
    std::sort(list.begin(), list.end(),
              [](const CMeasureChunk* a, const CMeasureChunk* c) { return a->GetId() > c->GetId(); });
    // With the column before at 4000, the position at 12000 and two symbols, the step is 8000 / 4
    // = 2000. Starting from the middle, 8000, the symbols go to 10000 and 12000. With three they
    // go to 9333, 10666 and 12000.
    const double step = double(p - b) / double(2 * list.size());
    double x = double(p + b) / 2;
    std::vector<std::uint32_t> positions;
    for (std::size_t i = 0; i < list.size(); ++i) {
        x += step;
        positions.push_back(static_cast<std::uint32_t>(std::clamp(x, 0.0, double(p))));
    }
    // Set outright, because the additions above may end a fraction below p and be cut to one less.
    positions.back() = p;
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i]->GetPosition() != positions[i])
            list[i]->MoveTo(m_transaction, positions[i]);
}

bool CMusicXmlImport::ReadFrame(const CVLXmlElement* element, CGuitarChunkData& chord)
{
    // The diagram is edited through a chord symbol outside any measure, then copied back.
    CGuitarChordChunk diagram;
    diagram.SetChord(chord);
    CGuitarChunkData& data = chord;
    const CVLXmlElement* child = element->GetFirstChild();
    int strings = 0, frets = 0, firstFret = 0;
    if (!is(child, "frame-strings") || !ReadInt(child, strings) || strings <= 0)
        return false;
    strings &= 0x0F;
    child = child->GetNextSibling();
    if (!is(child, "frame-frets") || !ReadInt(child, frets) || frets <= 0)
        return false;
    // The size shares one byte, strings in the upper four bits and rows in the lower. The lower
    // part holds the frets plus one for the row of open strings, so 14 is the most that fits. Six
    // strings and four frets give 0x65.
    frets = std::min(frets, 14);
    data.diagramSize = std::uint8_t((strings << 4) | (frets + 1));
    // The lower four bits hold the first fret and are cleared before it is read; the upper four
    // belong to something else and are kept.
    data.position &= 0xF0;
    data.strings.fill(0);
    child = child->GetNextSibling();
    if (is(child, "first-fret")) {
        if (ReadInt(child, firstFret) && firstFret >= 0)
            data.position = std::uint8_t((data.position & 0xF0) | (firstFret & 0x0F));
        else
            firstFret = 0;
        child = child->GetNextSibling();
    }
    // The diagram is given the new size before any note goes in, because it was filled above from
    // the chord as it was before.
    diagram.SetChord(data);
    // A frame without a single note is not complete, and its strings are then not marked as muted.
    bool complete = child != nullptr;
    for (; child; child = child->GetNextSibling())
        if (!ReadFrameNote(child, diagram, strings, frets, firstFret)) {
            complete = false;
            break;
        }
    if (complete) {
        // Strings that no note named are muted in the file's sense, so they get the mark. That is
        // done for a diagram that was read to its end; in a partly read one a missing note says
        // nothing about the string.
        diagram.ClearEntryMarks();
        for (int i = 0; i < strings; ++i) {
            int fret = 0, state = 0;
            if (diagram.GetStringFret(i, fret, state) && state == 0)
                diagram.SetStringFret(i, 0, CGuitarChunkData::kMarkMuted);
        }
    }
    chord = diagram.GetChord();
    return complete;
}

bool CMusicXmlImport::ReadFrameNote(const CVLXmlElement* element, CGuitarChordChunk& diagram, int strings,
                                    int frets, int firstFret)
{
    if (!is(element, "frame-note"))
        return false;
    const CVLXmlElement* child = element->GetFirstChild();
    int string = 0, fret = 0;
    if (!is(child, "string") || !ReadInt(child, string) || string < 1 || string > strings)
        return false;
    // The file counts strings from the highest, 1, and the diagram from the lowest, 0: on six
    // strings 1 becomes 5 and 6 becomes 0.
    const int index = strings - string;
    child = child->GetNextSibling();
    if (!is(child, "fret") || !ReadInt(child, fret))
        return false;
    // An open string is the diagram's row 0 whatever fret the diagram starts at; the frets shown are rows
    // 1 to frets.
    const int row = fret == 0 ? 0 : firstFret > 0 ? fret + 1 - firstFret : fret;
    // With a first fret of 5, fret 7 is in row 7 + 1 - 5 = 3. A note beyond the rows shown cannot
    // be drawn and ends the reading of the frame.
    if (row < 0 || row > frets)
        return false;
    diagram.SetStringFret(index, row, CGuitarChunkData::kMarkPlayed);
    child = child->GetNextSibling();
    if (is(child, "fingering"))
        child = child->GetNextSibling();
    if (!child)
        return true;
    // The barre, if there is one, must be the last child; anything else makes the note invalid.
    if (!is(child, "barre") || child->GetNextSibling())
        return false;
    CString type;
    if (!getAttribute(child, "type", type))
        return false;
    if (type == "start") {
        // Marks where the barre begins. The note that stops it looks for this mark, so the start
        // has to be read first.
        diagram.SetStringMark(index, row);
        return true;
    }
    if (type != "stop")
        return false;
    // The search goes from the string before this one towards the lowest and takes the nearest
    // start. If there is none, the barre is incomplete and so is the frame.
    for (int i = index - 1; i >= 0; --i)
        if (diagram.GetChord().strings[std::size_t(i)] & CGuitarChunkData::kBarreStart) {
            diagram.SetBarre(i, index);
            return true;
        }
    return false;
}
