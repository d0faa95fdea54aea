/*
 * Turns a parsed MusicXML tree into sorted text lines, so that two documents can be compared note
 * by note. notesOf parses a text and hands its root to noteList, which walks the parts and
 * measures in document order and moves a time cursor through notes, backups and forwards.
 * noteChild and noteNumber look up the values on the way, and NoteFraction keeps times exact, so
 * an onset prints the same whatever divisions it was written in. Divisions, clefs and tunings last
 * from measure to measure within a part; the staff count carries on from part to part.
 */
#pragma once
// The notes a MusicXML document holds, read straight from its element tree (no importer involved): one
// line "staff measure onset pitch duration" per note, staves counted through all parts, measures by order,
// onsets and durations as fractions of a quarter ("g" for a grace note's duration), pitches as MIDI keys
// (an unpitched note by its display step and octave). What a file should give, to compare with what the
// program makes of it.

#include "interchange/xml/VLXmlDocument.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <numeric>
#include <string>
#include <vector>

namespace vl::test {

// Kept in lowest terms with a positive denominator by the constructor, so equal times have equal
// text: 12/8 and 6/4 both print as 3/2. A zero denominator is not caught here; noteList keeps its
// divisions at 1 or more.
struct NoteFraction
{
    std::int64_t n = 0, d = 1;
    NoteFraction() = default;
    NoteFraction(std::int64_t numerator, std::int64_t denominator) : n(numerator), d(denominator)
    {
        reduce();
    }
    // gcd(0, 6) is 6, so a zero time becomes 0/1 and prints as "0" whatever the divisions were.
    void reduce()
    {
        const std::int64_t g = std::gcd(n, d);
        if (g > 1)
            n /= g, d /= g;
        // The sign moves to the numerator, so that a look at n alone tells a negative time.
        if (d < 0)
            n = -n, d = -d;
    }
    // The braces call the reducing constructor, so sums stay in lowest terms: 1/4 + 1/4 is 8/16,
    // then 1/2.
    NoteFraction operator+(const NoteFraction& o) const { return {n * o.d + o.n * d, d * o.d}; }
    NoteFraction operator-(const NoteFraction& o) const { return {n * o.d - o.n * d, d * o.d}; }
    std::string text() const
    {
        return d == 1 ? std::to_string(n) : std::to_string(n) + "/" + std::to_string(d);
    }
};

// Gives the first child of that name. A null element gives null, which lets lookups be nested
// without a test between them, as for notations and technical below.
inline const CVLXmlElement* noteChild(const CVLXmlElement* element, const char* name)
{
    for (const CVLXmlElement* c = element ? element->GetFirstChild() : nullptr; c; c = c->GetNextSibling())
        if (c->GetName() == name)
            return c;
    return nullptr;
}

// The fallback stands in for a missing or empty child. Other text goes through atoll, which stops
// at the first character that is no digit: "0.5" gives 0, so a note's alter is read with atof
// instead.
inline std::int64_t noteNumber(const CVLXmlElement* element, const char* name, std::int64_t fallback)
{
    const CVLXmlElement* c = noteChild(element, name);
    return c && !c->GetText().IsEmpty() ? std::atoll(c->GetText().c_str()) : fallback;
}

// The root must not be null. Lines are sorted as text at the end, so the order of voices in the
// document does not matter.
inline std::vector<std::string> noteList(const CVLXmlElement* root)
{
    // Octaves change at C, so A and B are the high entries: A4 is (4 + 1) * 12 + 9 = 69.
    static const int kSemitones[7] = {9, 11, 0, 2, 4, 5, 7}; // A..G
    std::vector<std::string> out;
    int staffBase = 0;
    for (const CVLXmlElement* part = root->GetFirstChild(); part; part = part->GetNextSibling()) {
        if (part->GetName() != "part")
            continue;
        std::int64_t divisions = 1;
        int staves = 1, measure = 0;
        // Staves under a percussion clef: their notes are places, written as pitches or not.
        std::vector<bool> percussion(17, false);
        // Staff number * 100 + line: the MIDI key of the open string (staff-tuning).
        std::map<std::int64_t, double> tuning;
        for (const CVLXmlElement* m = part->GetFirstChild(); m; m = m->GetNextSibling(), ++measure) {
            // The cursor and the last onset start at zero in each measure, so a measure of odd
            // length does not shift the next one.
            NoteFraction t, onset;
            for (const CVLXmlElement* e = m->GetFirstChild(); e; e = e->GetNextSibling()) {
                const CString& name = e->GetName();
                if (name == "attributes") {
                    // Attributes without divisions keep the value in force; the lower bound of 1
                    // keeps the fractions' denominators positive.
                    divisions = std::max<std::int64_t>(noteNumber(e, "divisions", divisions), 1);
                    staves = std::max<int>(staves, int(noteNumber(e, "staves", 1)));
                    for (const CVLXmlElement* c = e->GetFirstChild(); c; c = c->GetNextSibling())
                        if (c->GetName() == "clef") {
                            // A clef without a number attribute belongs to staff 1.
                            std::int64_t number = 1;
                            for (const CVLXmlAttribute* a = c->GetFirstAttribute(); a;
                                 a = a->GetNextAttribute())
                                if (a->GetName() == "number")
                                    number = std::atoll(a->GetValue().c_str());
                            const CVLXmlElement* sign = noteChild(c, "sign");
                            // The clamp keeps the index within the 17 flags. A later clef with
                            // another sign clears the flag again.
                            percussion[std::size_t(std::clamp<std::int64_t>(number, 1, 16))] =
                                sign && sign->GetText() == "percussion";
                        } else if (c->GetName() == "staff-details") {
                            std::int64_t number = 1;
                            for (const CVLXmlAttribute* a = c->GetFirstAttribute(); a;
                                 a = a->GetNextAttribute())
                                if (a->GetName() == "number")
                                    number = std::atoll(a->GetValue().c_str());
                            for (const CVLXmlElement* t = c->GetFirstChild(); t; t = t->GetNextSibling())
                                if (t->GetName() == "staff-tuning" && t->GetFirstAttribute()) {
                                    const CVLXmlElement* step = noteChild(t, "tuning-step");
                                    // A missing step counts as C, the index 2 from A.
                                    const int letter =
                                        step && !step->GetText().IsEmpty() ? step->GetText()[0] - 'A' : 2;
                                    tuning[number * 100 +
                                           std::atoll(t->GetFirstAttribute()->GetValue().c_str())] =
                                        (noteNumber(t, "tuning-octave", 4) + 1) * 12 +
                                        kSemitones[std::clamp(letter, 0, 6)] +
                                        noteNumber(t, "tuning-alter", 0);
                                }
                        }
                } else if (name == "backup" || name == "forward") {
                    const NoteFraction d(noteNumber(e, "duration", 0), divisions);
                    t = name == "forward" ? t + d : t - d;
                    // A backup past the start of the measure stops at its start.
                    if (t.n < 0)
                        t = NoteFraction();
                } else if (name == "note") {
                    const bool grace = noteChild(e, "grace"), chord = noteChild(e, "chord");
                    const NoteFraction d(grace ? 0 : noteNumber(e, "duration", 0), divisions);
                    // A chord note keeps the onset of the note before it, as the cursor has
                    // already moved past that note.
                    if (!chord)
                        onset = t;
                    if (!grace && !chord)
                        t = t + d;
                    std::string pitch;
                    const std::int64_t staffNumber =
                        std::clamp<std::int64_t>(noteNumber(e, "staff", 1), 1, 16);
                    const CVLXmlElement* place = noteChild(e, "unpitched");
                    // A pitch under a percussion clef is read as a place too, so it matches the
                    // same note written as unpitched.
                    if (!place && percussion[std::size_t(staffNumber)])
                        place = noteChild(e, "pitch");
                    if (place) {
                        const CVLXmlElement* step =
                            noteChild(place, place->GetName() == "pitch" ? "step" : "display-step");
                        pitch = "u" + (step ? step->GetText().str() : std::string("E")) +
                                std::to_string(noteNumber(
                                    place, place->GetName() == "pitch" ? "octave" : "display-octave", 4));
                    } else if (const CVLXmlElement* p = noteChild(e, "pitch")) {
                        const CVLXmlElement* step = noteChild(p, "step");
                        const int letter = step && !step->GetText().IsEmpty() ? step->GetText()[0] - 'A' : 2;
                        const double alter =
                            noteChild(p, "alter") ? std::atof(noteChild(p, "alter")->GetText().c_str()) : 0;
                        // The key is a double so that a quarter tone survives: an alter of 0.5 on
                        // C4 prints as 60.5, a plain C4 as 60.
                        const double key = (noteNumber(p, "octave", 4) + 1) * 12 +
                                           kSemitones[std::clamp(letter, 0, 6)] + alter;
                        char text[32];
                        std::snprintf(text, sizeof text, "%g", key);
                        pitch = text;
                    } else if (const CVLXmlElement* technical =
                                   noteChild(noteChild(e, "notations"), "technical")) {
                        // A tablature note without its pitch sounds its string's tuning and its fret.
                        int lines = 0;
                        while (tuning.count(staffNumber * 100 + lines + 1))
                            ++lines;
                        const auto open =
                            tuning.find(staffNumber * 100 + lines + 1 - noteNumber(technical, "string", 0));
                        // A note without a string asks for line lines + 1, where the count found
                        // no tuning, and is left out.
                        if (open == tuning.end())
                            continue;
                        char text[32];
                        std::snprintf(text, sizeof text, "%g",
                                      open->second + double(noteNumber(technical, "fret", 0)));
                        pitch = text;
                    } else {
                        continue; // rests are compared elsewhere
                    }
                    const int staff = staffBase + int(staffNumber) - 1;
                    out.push_back(std::to_string(staff) + " " + std::to_string(measure) + " " + onset.text() +
                                  " " + pitch + " " + (grace ? std::string("g") : d.text()));
                }
            }
        }
        // The next part's staves start after the largest number of staves this part declared.
        staffBase += staves;
    }
    std::sort(out.begin(), out.end());
    return out;
}

// The notes of a MusicXML text; none when it does not parse.
inline std::vector<std::string> notesOf(const std::string& text)
{
    CVLXmlDocument document;
    return document.ParseBuffer(text.data(), text.size()) ? noteList(document.GetRoot())
                                                          : std::vector<std::string>{};
}

} // namespace vl::test
