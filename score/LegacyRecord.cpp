/*
 * Reads one symbol record in two steps and answers its fields in score terms. ReadHeader takes the
 * tag and rectangle; ReadBody then branches on that tag and on the file version, so the header has
 * to come first. The body must consume exactly the bytes its kind has in that version, kept or
 * skipped, because the next record starts right behind it. Kinds share the same few members, so
 * what m_kind, m_a or m_b holds depends on the tag, and a getter only makes sense for a matching
 * record.
 */
#include "score/LegacyRecord.h"

#include "score/LegacyBarlineCode.h"
#include "score/ScoreReadStream.h"
#include "score/TypeTag.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

using vl::makeTag;

namespace {

constexpr std::int64_t kUnitsPerInch = 9144;

// A two-bit mark field: -1 (above) when only its high bit is set, 1 (below) when both are.
std::uint8_t markField(std::uint8_t byte, int shift)
{
    // Binary 10 gives 255, which is -1 once read as a signed byte; 01 counts as no mark, like 00.
    const int bits = (byte >> shift) & 3;
    if (bits == 2)
        return static_cast<std::uint8_t>(-1);
    return bits == 3 ? 1 : 0;
}

// The array parameter takes only four-character literals with their closing zero, which matches
// the tag's size.
bool tagIs(std::uint32_t tag, const char (&text)[5])
{
    return tag == makeTag(text);
}

} // namespace

std::int32_t LegacyPixelsToUnits(std::int64_t pixels, int resolution)
{
    if (resolution <= 0)
        return 0;
    // Division truncates: 1 pixel at 200 per inch is 9144 / 200 = 45 units, while 200 pixels are
    // 9144.
    const std::int64_t units = pixels * kUnitsPerInch / resolution;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(units, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

CLegacyRecord::CLegacyRecord(CScoreReadStream& stream) : m_stream(stream) {}

std::int32_t CLegacyRecord::Scale(std::int32_t pixels, int resolution) const
{
    return LegacyPixelsToUnits(pixels, resolution);
}

std::int32_t CLegacyRecord::ReadScaled(int resolution)
{
    // The word is signed, so 0xFFFF is -1 pixel, not 65535.
    return Scale(static_cast<std::int16_t>(m_stream.ReadU16()), resolution);
}

void CLegacyRecord::ReadHeader(int resolution)
{
    m_tag = m_stream.ReadU32();
    // Before 285 there is no flags byte, so m_flags stays 0 and IsHidden answers false; the size
    // has only seven bits.
    if (m_stream.GetVersion() < 285) {
        m_size = m_stream.ReadU8() & 0x7F;
        m_x = m_stream.ReadU8();
    } else {
        m_size = m_stream.ReadU8();
        m_flags = m_stream.ReadU8();
        m_x = ReadScaled(resolution);
    }
    // The tag's last character sits in its low byte; records ending in '~' or '^' have no
    // rectangle, and theirs stays zero.
    const char last = static_cast<char>(m_tag & 0xFF);
    if (last != '~' && last != '^') {
        m_left = ReadScaled(resolution);
        m_top = ReadScaled(resolution);
        m_right = ReadScaled(resolution);
        m_bottom = ReadScaled(resolution);
    }
}

void CLegacyRecord::ReadBody(int resolution)
{
    CScoreReadStream& s = m_stream;
    const int version = s.GetVersion();
    const auto skip = [&s](int n) {
        for (int i = 0; i < n; ++i)
            s.ReadU8();
    };
    // Read as signed, so a stored 0xFFFF becomes -1, the value that GetVoice uses for no voice.
    const auto readVoice = [&s]() { return static_cast<int>(static_cast<std::int16_t>(s.ReadU16())); };
    const std::uint32_t tag = m_tag;

    // The order of the reads below is the order in the file, and each version test stands where
    // the bytes it covers lie. A tag that matches no branch, such as "send", reads nothing here.
    if (tagIs(tag, "barl")) {
        skip(4);
        m_kind = s.ReadU8();
        skip(1);
        // The low four bits are the first ending number, and values from 16 up mark an ending's
        // end; the next byte counts the endings.
        m_b = s.ReadU8();
        m_count = s.ReadU8();
    } else if (tagIs(tag, "clef") || tagIs(tag, "repe") || tagIs(tag, "dyns")) {
        m_kind = s.ReadU8();
        skip(1);
    } else if (tagIs(tag, "fing") || tagIs(tag, "bowg") || tagIs(tag, "brth") || tagIs(tag, "pedl")) {
        m_kind = s.ReadU8();
    } else if (tagIs(tag, "dyna")) {
        m_key = s.ReadU16();
        m_kind = s.ReadU8();
        if (version >= 290)
            skip(1);
        if (version >= 291)
            m_voice = readVoice();
    } else if (tagIs(tag, "dyn-")) {
        skip(3);
        if (version >= 290)
            skip(1);
        if (version >= 291)
            m_voice = readVoice();
    } else if (tagIs(tag, "cres") || tagIs(tag, "acct") || tagIs(tag, "all8") || tagIs(tag, "ritt")) {
        m_key = s.ReadU16();
        m_second = s.ReadU16();
        m_kind = version >= 278 ? s.ReadU16() : s.ReadU8();
        if (version >= 290 && (tagIs(tag, "cres") || tagIs(tag, "acct")))
            skip(2);
        if (version >= 297 && tagIs(tag, "ritt"))
            skip(2);
        if (version >= 291 && (tagIs(tag, "cres") || tagIs(tag, "all8")))
            m_voice = readVoice();
    } else if (tagIs(tag, "cre^") || tagIs(tag, "acc^") || tagIs(tag, "all^") || tagIs(tag, "rit^")) {
        // Only the voice of these is kept; the skips add up to its place, for example 6 + 2 + 2 =
        // 10 bytes for "cre^" in version 291.
        skip(6);
        if (version < 278)
            skip(1);
        if (version >= 284)
            skip(2);
        if (version >= 290 && (tagIs(tag, "cre^") || tagIs(tag, "acc^")))
            skip(2);
        if (version >= 297 && tagIs(tag, "rit^"))
            skip(2);
        if (version >= 291 && (tagIs(tag, "cre^") || tagIs(tag, "all^")))
            m_voice = readVoice();
    } else if (tagIs(tag, "tril")) {
        m_key = s.ReadU16();
        m_kind = s.ReadU8();
        if (version >= 292)
            skip(1);
        if (version >= 291)
            m_voice = readVoice();
    } else if (tagIs(tag, "tri-")) {
        skip(3);
        if (version >= 291)
            m_voice = readVoice();
    } else if (tagIs(tag, "arpg")) {
        m_key = s.ReadU16();
        skip(2);
        m_c = s.ReadU8();
        if (version >= 299)
            m_arpeggioFlag = s.ReadU8();
    } else if (tagIs(tag, "beam")) {
        m_key = s.ReadU16();
        skip(2);
        if (version >= 280)
            skip(4);
    } else if (tagIs(tag, "bea~")) {
        m_key = s.ReadU16();
        skip(2);
    } else if (tagIs(tag, "kysg")) {
        skip(4);
        m_accidental = s.ReadU8();
        m_count = s.ReadU8();
        skip(1);
    } else if (tagIs(tag, "not~")) {
        skip(1);
        m_step = (0x7F80u + s.ReadU8()) * 256u;
        skip(2);
        m_accidental = s.ReadU8();
        skip(version >= 290 ? 2 : 1);
        if (version >= 274)
            skip(2);
    } else if (tagIs(tag, "guch")) {
        m_chord.Read(s);
    } else if (tagIs(tag, "pedd")) {
        m_key = s.ReadU16();
        m_second = version >= 275 ? s.ReadU16() : s.ReadU8();
        m_kind = s.ReadU8();
    } else if (tagIs(tag, "ped^") || tagIs(tag, "ped~")) {
        // From 275 the scaled m_a leads the body; before that it comes last and m_b is a single
        // byte.
        if (version >= 275) {
            m_a = ReadScaled(resolution);
            m_key = s.ReadU16();
            m_b = s.ReadU16();
            m_kind = s.ReadU8();
        } else {
            // Older files know only the pedal step.
            m_tag = makeTag("ped^");
            m_key = s.ReadU16();
            m_b = s.ReadU8();
            m_kind = s.ReadU8();
            m_a = ReadScaled(resolution);
        }
    } else if (tagIs(tag, "rep-") || tagIs(tag, "rept")) {
        skip(3);
    } else if (tagIs(tag, "slur") || tagIs(tag, "slu-") || tagIs(tag, "tie-") || tagIs(tag, "tieb")) {
        const bool slur = tagIs(tag, "slur") || tagIs(tag, "slu-");
        m_key = s.ReadU16();
        skip(1);
        for (Point& point : m_points) {
            point.x = ReadScaled(resolution);
            point.y = ReadScaled(resolution);
        }
        skip(4);
        if (slur && version >= 291)
            m_voice = readVoice();
        if (!slur && version >= 294)
            m_voice = readVoice();
        if (slur && version >= 295)
            skip(1);
        // Needs the points just read and the m_top from the header.
        if (version < 266)
            ComputeLegacyArcShape(m_points, m_top, !slur);
    } else if (tagIs(tag, "stem")) {
        m_duration = s.ReadU8();
        m_dots = s.ReadU8();
        m_stemFlags = s.ReadU8();
        // A plain byte here, so once read a stem record never has the voice -1.
        m_voice = s.ReadU8();
        skip(1);
        m_articulation[0] = s.ReadU8();
        // Before 273 the later mark bytes stay 0, so only the marks in the first byte can be set.
        if (version < 273) {
            skip(2);
        } else {
            for (int i = 1; i < 5; ++i)
                m_articulation[static_cast<size_t>(i)] = s.ReadU8();
            m_articulationValue = s.ReadU8();
            if (version >= 289)
                skip(3);
        }
        skip(1);
        if (version >= 293)
            skip(1);
        if (version >= 296)
            skip(4);
    } else if (tagIs(tag, "temk")) {
        m_a = s.ReadU16();
        m_b = s.ReadU16();
    } else if (tagIs(tag, "temp")) {
        m_kind = s.ReadU8();
        skip(1);
        if (version >= 290)
            skip(4);
    } else if (tagIs(tag, "text")) {
        m_textIndex = s.ReadU16();
        skip(2);
    } else if (tagIs(tag, "tmsg")) {
        skip(2);
        m_count = s.ReadU8();
        m_denominator = s.ReadU8();
    } else if (tagIs(tag, "tupl")) {
        m_key = s.ReadU16();
        skip(2);
        if (version >= 280)
            skip(4);
        m_a = s.ReadU8();
        m_b = s.ReadU8();
        skip(4);
    } else if (tagIs(tag, "tup~")) {
        m_key = s.ReadU16();
        skip(6);
    } else if (tagIs(tag, "vrte") || tagIs(tag, "grcn")) {
        skip(6);
        if (version >= 266)
            m_textIndex = s.ReadU16();
    }
}

int CLegacyRecord::Read(int resolution)
{
    ReadHeader(resolution);
    ReadBody(resolution);
    return m_size;
}

std::int32_t CLegacyRecord::GetBarlineKind() const
{
    return MapLegacyBarlineCode(m_kind);
}

std::uint32_t CLegacyRecord::GetEndingMask() const
{
    const int first = m_b & 0x0F;
    if (first == 0 || m_count == 0)
        return 0;
    std::uint32_t mask = 0;
    // First ending 2 with count 2 sets bits 1 and 2, a mask of 6; the limit of 32 keeps the shift
    // within the word.
    for (int bit = first - 1; bit <= first + m_count - 2 && bit < 32; ++bit)
        mask |= 1u << bit;
    return mask;
}

void CLegacyRecord::GetTimeSignature(std::uint32_t& numerator, std::uint32_t& denominator) const
{
    // Stored 3 and 4 give 3/4; stored 0 and 2 give numerator 2 with denominator 0.
    if (m_count == 0) {
        numerator = static_cast<std::uint32_t>(m_denominator);
        denominator = 0;
    } else {
        numerator = static_cast<std::uint32_t>(m_count);
        denominator = static_cast<std::uint32_t>(m_denominator);
    }
}

CArticulationSet CLegacyRecord::GetArticulations() const
{
    CArticulationSet set;
    const auto& b = m_articulation;
    // The first byte packs four two-bit marks: 0xC0 puts 1 in slot 0 and leaves slots 4, 1 and 2
    // at 0.
    set.Set(0, markField(b[0], 6));
    set.Set(1, markField(b[0], 2));
    set.Set(2, markField(b[0], 0));
    set.Set(3, markField(b[3], 6));
    set.Set(4, markField(b[0], 4));
    set.Set(5, markField(b[1], 6));
    set.Set(6, markField(b[2], 6));
    set.Set(7, static_cast<std::uint8_t>(m_articulationValue & 7));
    std::int8_t bowing = 0;
    // When both bits are set, 0x40 wins.
    if (b[4] & 0x40)
        bowing = -2;
    else if (b[4] & 0x80)
        bowing = -1;
    set.Set(8, static_cast<std::uint8_t>(bowing));
    return set;
}

std::int8_t CLegacyRecord::GetFermata() const
{
    // Same coding as markField, in the low bits of the byte whose top bits hold the bowing.
    const int bits = m_articulation[4] & 3;
    if (bits == 3)
        return 1;
    return (bits & 2) ? -1 : 0;
}

CString CLegacyRecord::GetTupletText(int actual, int normal)
{
    struct Label
    {
        int actual, normal;
        const char* text;
    };
    static constexpr Label kLabels[] = {{2, 3, "2"}, {3, 2, "3"}, {4, 3, "4"},
                                        {5, 4, "5"}, {6, 4, "6"}, {7, 2, "7"}};
    for (const Label& label : kLabels)
        if (label.actual == actual && label.normal == normal)
            return CString(label.text);
    // Pairs outside the table show both numbers, so 5 and 3 become 5:3.
    char text[32];
    std::snprintf(text, sizeof text, "%i:%i", actual, normal);
    return CString(text);
}

// The inner points lie part of the way from each end to an apex, which stands 0.4 of the chord's
// length off its middle. Ends at (0, 500) and (1000, 500) with the rectangle's top at 100 give the
// apex (500, 100); a slur goes 130 / 1000 = 0.13 of the way, so the inner points are (65, 448) and
// (935, 448).
void CLegacyRecord::ComputeLegacyArcShape(std::array<Point, 4>& points, std::int32_t rectangleTop, bool tie)
{
    const Point e1 = points[2];
    const Point e2 = points[3];
    // An end lying on the rectangle's top means the curve bends toward larger y; taking the ends
    // in the opposite order turns the apex to that side.
    const bool flipped = e1.y == rectangleTop || e2.y == rectangleTop;
    bool e1First = true;
    if (e1.x != e2.x)
        e1First = flipped ? e1.x > e2.x : e1.x < e2.x;
    const Point first = e1First ? e1 : e2;
    const Point second = e1First ? e2 : e1;
    const double dx = double(second.x) - first.x;
    const double dy = double(second.y) - first.y;
    const std::int64_t mx = (std::int64_t{first.x} + second.x) / 2;
    const std::int64_t my = (std::int64_t{first.y} + second.y) / 2;
    // Halves round up for positive values; negative ones are truncated.
    const auto round = [](double v) { return v > 0 ? std::floor(v + 0.5) : std::trunc(v); };
    const double apexX = double(mx) + round(0.4 * dy);
    const double apexY = double(my) - round(0.4 * dx);
    const double length = std::sqrt(dx * dx + dy * dy);
    double f = 0;
    // Coinciding ends leave no curve: the inner points are the ends themselves.
    if (length > 0) {
        f = (tie ? 140.0 : 130.0) / length;
        // Squeezes a tie's fraction toward 0.1: a length of 280 gives 0.5, which becomes about
        // 0.278.
        if (tie && f > 0.1 && f < 1)
            f = (f - 0.1) * 0.4444444444444445 + 0.1;
        f = std::min(f, tie ? 0.6 : 0.5);
    }
    // Converting a double outside the 32-bit range is undefined, so it is clamped first.
    const auto clampUnits = [](double v) {
        return static_cast<std::int32_t>(std::clamp(std::trunc(v),
                                                    double(std::numeric_limits<std::int32_t>::min()),
                                                    double(std::numeric_limits<std::int32_t>::max())));
    };
    const auto inner = [&](Point end) {
        return Point{clampUnits(end.x + f * (apexX - end.x)), clampUnits(end.y + f * (apexY - end.y))};
    };
    const Point near1 = inner(e1);
    const Point near2 = inner(e2);
    if (flipped)
        points = {e1, near1, near2, e2};
    else
        points = {e2, near2, near1, e1};
}
