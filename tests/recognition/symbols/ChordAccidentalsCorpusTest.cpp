// Accidentals in front of the filled heads of the level-2 corpus pages. The truth lists no accidentals:
// they follow from pitch, key and the measure rule (an accidental holds to the end of the measure in its
// octave; a note tied over keeps its sign unprinted). Heads are found by a plain search for solid ovals
// on each stave (hollow heads are left out of both sides), and each head's accidental is compared in
// order along the stave with the truth's.
#include "recognition/symbols/ChordAccidentals.h"
#include "tests/images/ImageTestSupport.h"
#include "tests/recognition/driver/StaffPageSupport.h"
#include "tests/recognition/symbols/CorpusHeads.h"
#include "tests/recognition/symbols/SignCorpus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

namespace {

// The position of the step in the order of sharps or flats tells whether the signature reaches it.
// With two sharps, F (0) and C (1) give 1 and G (2) gives 0; with -3, B, E and A give -1.
int keyAlter(char step, int fifths)
{
    const std::string sharps = "FCGDAEB", flats = "BEADGCF";
    if (fifths > 0)
        return int(sharps.find(step)) < fifths ? 1 : 0;
    if (fifths < 0)
        return int(flats.find(step)) < -fifths ? -1 : 0;
    return 0;
}

// The caller asks only for signs that are printed, so an alter of 0 here is a natural that cancels
// something, not the absence of a sign.
int codeOfAlter(int alter)
{
    switch (alter) {
    case -2:
        return kAccDoubleFlat;
    case -1:
        return kAccFlat;
    case 1:
        return kAccSharp;
    case 2:
        return kAccDoubleSharp;
    default:
        return kAccNatural;
    }
}

// The printed accidentals of each stave's filled heads, in order.
std::vector<std::vector<int>> truthAccidentals(const std::string& file)
{
    std::vector<std::vector<int>> staves;
    const QJsonObject page = vl::test::staff_truth::readJson(file);
    for (const QJsonValue& system : page["systems"].toArray())
        for (const QJsonValue& staffValue : system.toObject()["staves"].toArray()) {
            std::vector<int> signs;
            for (const QJsonValue& measureValue : staffValue.toObject()["measures"].toArray()) {
                const QJsonObject measure = measureValue.toObject();
                const int fifths = measure["key_fifths"].toInt();
                // Made anew for each measure and keyed by step and octave, so a sign lapses at the
                // barline and does not reach other octaves.
                std::map<std::string, int> held;
                for (const QJsonValue& eventValue : measure["events"].toArray()) {
                    const QJsonObject event = eventValue.toObject();
                    // Rests and grace notes leave no entry and do not change what is held.
                    if (event["rest"].toBool() || event["grace"].toBool())
                        continue;
                    const QJsonObject pitch = event["pitch"].toObject();
                    const std::string step = pitch["step"].toString().toStdString();
                    const std::string key = step + std::to_string(pitch["octave"].toInt());
                    const int alter = pitch["alter"].toInt();
                    const auto it = held.find(key);
                    // With one sharp in the key, F4 as F sharp prints nothing, F4 as F natural
                    // then prints a natural, a second F natural prints nothing, and a return to F
                    // sharp prints a sharp.
                    const int expected = it != held.end() ? it->second : keyAlter(step[0], fifths);
                    // Stored before the test for filled heads and for tied notes as well: a half
                    // note prints its sign too, and a later quarter on the same pitch must not
                    // expect it again.
                    held[key] = alter;
                    const QString type = event["type"].toString();
                    const bool filled = type == "quarter" || type == "eighth" || type == "16th";
                    // A filled head without a sign still adds a 0, which the comparison passes
                    // over.
                    if (filled)
                        signs.push_back(alter != expected && !event["tie_stop"].toBool() ? codeOfAlter(alter)
                                                                                         : 0);
                }
            }
            // Pushed even when empty, because the caller pairs staves by index.
            staves.push_back(signs);
        }
    return staves;
}

struct Tally
{
    int truth = 0, found = 0, right = 0;
};

// Matches the two sequences of signs in order (the longest common run of equal nonzero entries).
void compare(const std::vector<int>& truth, const std::vector<int>& found, std::map<int, Tally>& tally)
{
    for (const int c : truth)
        if (c)
            ++tally[c].truth;
    for (const int c : found)
        if (c)
            ++tally[c].found;
    const std::size_t n = truth.size(), m = found.size();
    // L[i][j] is the best number of matches between truth from i on and found from j on. The extra
    // row and column of zeros stand for a sequence that has run out, and filling from the end has
    // the later entries ready.
    std::vector<std::vector<int>> L(n + 1, std::vector<int>(m + 1, 0));
    for (std::size_t i = n; i-- > 0;)
        for (std::size_t j = m; j-- > 0;)
            L[i][j] = truth[i] == found[j] && truth[i] != 0 ? L[i + 1][j + 1] + 1
                                                            : std::max(L[i + 1][j], L[i][j + 1]);
    // Walks one best matching from the front, following the larger neighbour and skipping a truth
    // entry on a tie. Truth sharp, flat against found flat, sharp has a best length of 1: the
    // sharp is skipped and the flat counts as right.
    for (std::size_t i = 0, j = 0; i < n && j < m;) {
        if (truth[i] == found[j] && truth[i] != 0 && L[i][j] == L[i + 1][j + 1] + 1) {
            ++tally[truth[i]].right;
            ++i;
            ++j;
        } else if (L[i + 1][j] >= L[i][j + 1]) {
            ++i;
        } else {
            ++j;
        }
    }
}

std::map<int, Tally> runLevel2(bool degraded)
{
    std::map<int, Tally> tally;
    for (const auto& page : vl::test::staff_truth::corpusPages(degraded)) {
        if (page.dir.find("dev-l2-") == std::string::npos || page.image.find(".grey.") != std::string::npos)
            continue;
        const std::vector<vl::test::signs::StaveTruth> staves =
            vl::test::signs::readStaves(page.dir + "/" + page.json);
        const std::vector<std::vector<int>> truth = truthAccidentals(page.dir + "/" + page.json);
        CPageRecognizer recognizer;
        // A page that cannot be prepared adds nothing to either side, so its signs do not lower
        // the recall.
        if (!vl::test::signs::preparePage(recognizer, page.dir + "/" + page.image))
            continue;
        const CRunLengthImage& runs = recognizer.GetRunLengthImage();
        const TStaveBlock* block = recognizer.GetStaveBlock();
        std::vector<std::int16_t> P(std::size_t(ProjectionCapacity(runs)));
        for (std::size_t s = 0; s < staves.size() && s < truth.size(); ++s) {
            TStaveRecord record = vl::test::staveFromRows(staves[s].rows, staves[s].left, staves[s].right);
            // The rows of a degraded page are the finder's.
            if (degraded) {
                // Staves are paired by index, so if the finder's count differs from the truth's,
                // no stave of the page is compared.
                if (!block || int(s) >= block->ValidCount() || block->count != int(staves.size()))
                    continue;
                record = block->records[s];
            }
            // Heads are looked for from one staff space right of the estimated clef box, to keep
            // the clef's solid parts from being taken for heads.
            const TRect16 clef = vl::test::signs::clefBoxEstimate(runs, record);
            const double space = (record.slices[0].lineY[4] - record.slices[0].lineY[0]) / 4.0;
            std::vector<int> found;
            for (const vl::test::SolidHead& h :
                 vl::test::findSolidHeads(runs, record, clef.right + int(space))) {
                TRect16 zone;
                // Only the left edge and the rows describe the head; the right edge is left 0. A
                // head on row 64 with a space of 12 gives rows 58 to 71.
                SetRect16(zone, h.left, int(h.row - 0.5 * space), 0, int(h.row + 0.5 * space) + 1);
                // Goes in as the head's staff position and comes back as the accidental's code, or
                // 0 for none.
                std::int16_t code = std::int16_t(h.position);
                // Each head is searched as a chord of one, so heads of a real chord do not compete
                // for a sign here.
                FindChordAccidentals(recognizer, &zone, &code, 1, P.data(), record);
                found.push_back(code);
            }
            compare(truth[s], found, tally);
        }
    }
    return tally;
}

const char* kindName(int code)
{
    return code == kAccSharp     ? "sharps"
           : code == kAccFlat    ? "flats"
           : code == kAccNatural ? "naturals"
                                 : "others";
}

Tally report(const char* label, const std::map<int, Tally>& tally)
{
    Tally all;
    for (const auto& [code, t] : tally) {
        // A kind that occurs on one side only still has an entry, so a zero divisor is possible
        // and counts as a ratio of 1.
        std::printf("%s %s: truth %d, found %d, right %d, recall %.2f, precision %.2f\n", label,
                    kindName(code), t.truth, t.found, t.right, t.truth ? double(t.right) / t.truth : 1.0,
                    t.found ? double(t.right) / t.found : 1.0);
        all.truth += t.truth;
        all.found += t.found;
        all.right += t.right;
    }
    return all;
}

} // namespace

TEST(ChordAccidentalsCorpus, Level2PagesCleanAndDegraded)
{
    if (vl::test::omrDir().empty())
        GTEST_SKIP() << "no corpus";
    const Tally clean = report("clean", runLevel2(false));
    const Tally rough = report("degraded", runLevel2(true));
    // Without enough signs in the truth the ratios below would mean little, and with no signs at
    // all they would hold trivially.
    ASSERT_GT(clean.truth, 20);
    // Whole-number forms of the limits: recall of at least 3/4 and precision of at least 4/5 on
    // clean pages, recall of at least 1/2 on degraded ones. For 40 true signs, 30 must be right on
    // clean pages and 20 on degraded ones.
    EXPECT_GE(4 * clean.right, 3 * clean.truth) << "recall on clean pages";
    EXPECT_GE(5 * clean.right, 4 * clean.found) << "precision on clean pages";
    EXPECT_GE(2 * rough.right, rough.truth) << "recall on degraded pages";
}
