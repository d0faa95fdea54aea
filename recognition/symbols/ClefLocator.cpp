#include "recognition/symbols/ClefLocator.h"

#include "recognition/driver/PageRecognizer.h"
#include "recognition/driver/RunLengthImage.h"
#include "recognition/driver/StaveBlock.h"
#include "recognition/symbols/PageLocalizer.h"
#include "recognition/symbols/SignatureChanges.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

bool overlapInX(const TRect16& a, const TRect16& b)
{
    return a.left < b.right && b.left < a.right;
}

int project(const CPageRecognizer& recognizer, const TRect16& window, std::int16_t* profile, int words)
{
    TRect16 r = window;
    if (r.right - r.left > words)
        r.right = std::int16_t(r.left + words);
    int minimum = 0, maximum = 0, mean = 0;
    recognizer.GetRunLengthImage().ProjectColumns(r, minimum, maximum, mean, profile);
    return minimum;
}

// Change mode keeps one pending candidate; best mode the best one.
struct TAcceptance
{
    TAcceptance(TClefSearch& s, int v) : search(s), value(v) {}
    TClefSearch& search;
    int value;
    TClefHit best;
    bool pending = false;
    TRect16 pendingRect;
    double pendingScore = 0.0;

    void offer(double score, const TRect16& rect, int kind)
    {
        if (search.mode == EClefMode::Best) {
            if (score > best.score)
                best = TClefHit{score, rect, kind};
            return;
        }
        if (score <= 0.86)
            return;
        if (pending && overlapInX(rect, pendingRect) && score < pendingScore)
            return;
        if (pending)
            record();
        pending = true;
        pendingRect = rect;
        pendingScore = score;
        value = kClefInMeasure + kind;
    }
    void record()
    {
        if (search.changes && search.manager)
            AddClefChange(*search.manager, search.stave, search.changes, pendingRect, value);
        pending = false;
    }
    TClefHit finish()
    {
        if (pending)
            record();
        return best;
    }
};

} // namespace

void ResetClefChanges(std::int16_t* list)
{
    list[0] = 4;
    list[1] = 0;
}

bool InsertRectSorted(std::int16_t* list, const TRect16& rect)
{
    const int used = list[0];
    if (used < 4 || used + 4 > kClefChangeWords)
        return false;
    int at = 4;
    while (at < used && (list[at] < rect.left || (list[at] == rect.left && list[at + 1] <= rect.top)))
        at += 4;
    std::copy_backward(list + at, list + used, list + used + 4);
    list[at] = rect.left;
    list[at + 1] = rect.top;
    list[at + 2] = rect.right;
    list[at + 3] = rect.bottom;
    list[0] = std::int16_t(used + 4);
    list[1] = std::int16_t(at);
    return true;
}

void AddClefChange(CLocMgrClef& manager, int stave, std::int16_t* list, const TRect16& rect, int value)
{
    InsertRectSorted(list, rect);
    manager.AddRecord(stave, TRect32{rect.left, rect.top, rect.right, rect.bottom}, value);
}

int FindProfileRunAt(const std::int16_t* profile, int& start, int limit, int t, int& last, int& peak)
{
    if (start < 0 || start >= limit || profile[start] <= t)
        return -1;
    int first = start;
    int maximum = profile[start];
    peak = start;
    while (first > 0 && profile[first - 1] > t) {
        --first;
        if (profile[first] > maximum) {
            maximum = profile[first];
            peak = first;
        }
    }
    int i = start + 1, between = 0;
    for (; i < limit; ++i) {
        const int v = profile[i];
        if (v <= 5 * t / 6)
            break;
        if (v <= t) {
            if (++between > t / 4)
                break;
            continue;
        }
        between /= 4;
        if (v > maximum) {
            maximum = v;
            peak = i;
        }
    }
    start = first;
    last = i - 1;
    return maximum;
}

// Runs of the profile at t, each alone and joined with the one before it, scored when H/4..H wide.
template <typename Score>
static void cutRuns(const std::int16_t* profile, int n, int t, int H, Score&& scoreRange)
{
    int previousStart = -1, previousPeak = -1;
    for (int i = 0; i < n;) {
        int start = i, last = i, peak = i;
        if (FindProfileRunAt(profile, start, n, t, last, peak) < 0) {
            ++i;
            continue;
        }
        // A joined range stands as the predecessor of the next run, so that a clef cut into several
        // runs (the bars and lobes of a C clef) is tried whole while it is at most H wide.
        bool joined = false;
        if (previousStart >= 0 && last + 1 - previousStart <= H && start - previousPeak <= H / 2) {
            scoreRange(previousStart, last + 1);
            joined = true;
        }
        const int width = last + 1 - start;
        if (width >= H / 4 && width <= H)
            scoreRange(start, last + 1);
        if (!joined)
            previousStart = start;
        previousPeak = peak;
        i = last + 2;
    }
}

TClefHit FindGClef(TClefSearch& search, const TRect16& window, int m)
{
    const int H = window.bottom - window.top, n = std::min(window.right - window.left, search.words);
    TAcceptance accept(search, kClefG2);
    if (H < 8 || n < 1)
        return accept.finish();
    int t = (5 * H + 8) / 16 + (H < 30 ? 1 : 0);
    if (m > 2) {
        t = std::max(t, (H + 4) / 7 + m);
        t = std::min(t, (5 * m + 1) / 2 - 1);
        const int d = (H - m) / 6;
        t = std::min(t, d + d / 2 + m);
    }
    std::vector<TRect16> seen;
    const auto scoreRange = [&](int a, int b, bool second) {
        TRect16 r{std::int16_t(window.left + a), window.top, std::int16_t(window.left + b), window.bottom};
        if (second)
            for (const TRect16& s : seen)
                if (overlapInX(s, r))
                    return;
        if (!second && seen.size() < 40)
            seen.push_back(r);
        const double score = ScoreGClef(search.recognizer, r, search.work, search.words, search.mode);
        accept.offer(score, r, kClefG2);
    };
    cutRuns(search.profile, n, t, H, [&](int a, int b) { scoreRange(a, b, false); });
    // Pass 2: the lower part of the window alone, where the treble clef's loop stands.
    TRect16 lower = window;
    lower.top = std::int16_t(window.top + (5 * (window.bottom - window.top) + 4) / 8);
    const int m2 = project(search.recognizer, lower, search.profile, search.words);
    const int t2 = std::max({(t - 1) / 2 - 2, (H + 5) / 10 + 1, m2 + 1});
    cutRuns(search.profile, n, t2, H, [&](int a, int b) { scoreRange(a, b, true); });
    return accept.finish();
}

TClefHit FindCClef(TClefSearch& search, const TRect16& window, int)
{
    const int H = window.bottom - window.top, n = std::min(window.right - window.left, search.words);
    TAcceptance accept(search, kClefC3);
    if (H < 8 || n < 1)
        return accept.finish();
    cutRuns(search.profile, n, (5 * H + 8) / 16, H, [&](int a, int b) {
        TRect16 r{std::int16_t(window.left + a), window.top, std::int16_t(window.left + b), window.bottom};
        const double score = ScoreCClef(search.recognizer, r, search.work, search.words);
        const int u = r.top - window.top, l = window.bottom - r.bottom;
        const int kind = std::abs(u - l) < (H + 2) / 4 ? kClefC3 : u < l ? kClefC4 : kClefC2;
        accept.offer(score, r, kind);
    });
    return accept.finish();
}

TClefHit FindFClef(TClefSearch& search, const TRect16& window, int H)
{
    const int n = std::min(window.right - window.left, search.words);
    TAcceptance accept(search, kClefF4);
    if (H < 8 || n < 4)
        return accept.finish();
    std::int16_t* p = search.profile;
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 1; i + 1 < n; ++i)
            p[i] = std::int16_t((p[i - 1] + 2 * p[i] + p[i + 1] + 2) / 4);
    const bool level = std::abs(search.spanA.top - search.spanB.top) <= H / 8;
    const auto scoreRange = [&](int a, int b) {
        TRect16 r{std::int16_t(window.left + a), window.top, std::int16_t(window.left + b), window.bottom};
        if (!level && n > 0) {
            // A tilted stave: top and bottom interpolated at the candidate's middle.
            const int at = (a + b) / 2;
            r.top = std::int16_t(search.spanA.top + (search.spanB.top - search.spanA.top) * at / n);
            r.bottom =
                std::int16_t(search.spanA.bottom + (search.spanB.bottom - search.spanA.bottom) * at / n);
        }
        accept.offer(ScoreFClef(search.recognizer, r, search.work, search.words, search.mode), r, kClefF4);
    };
    int i = 0;
    if (search.mode == EClefMode::Best) {
        while (i < n && i < H / 3 && p[i] <= (H + 2) / 4)
            ++i;
        if (i >= n || p[i] <= (H + 2) / 4)
            return accept.finish();
    }
    int previousStart = -1;
    int chain = 0, chainStart = -1, previousEnd = -1;
    while (i + 2 < n) {
        int start = i, shape = 0, flat = 0, end = n;
        for (int k = start + 2; k < n; ++k) {
            const int v = p[k];
            const bool rise = v >= p[k - 2] + 3 || (k - start >= 3 && v >= p[k - 3] + 3);
            const bool fall = v <= p[k - 2] - 3 || (k - start >= 3 && v <= p[k - 3] - 3);
            if (rise) {
                if (shape < 0) {
                    end = k;
                    break;
                }
                shape = 1;
                flat = 0;
            } else if (fall) {
                shape = -1;
                flat = 0;
            } else if (shape == 0) {
                start = k;
            } else if (shape < 0) {
                // A level run ends the candidate; on a stave of 23 pt or more (95 pixels high and more) the
                // clef's own level runs are longer.
                if (++flat > std::max(2, (H + 1) / 32)) {
                    end = k; // the last column is the one before the stopping one
                    break;
                }
            } else if (++flat >= 3 && std::abs(v - p[start]) * 3 < flat) {
                shape = 0;
                flat = 0;
                start = k;
            }
        }
        if (end - start >= H / 8 - 1) {
            const int from = previousStart >= 0 && start - previousStart <= H / 8 + 3 ? previousStart : start;
            scoreRange(from, end);
            // A thinned scan widens the valley between a start clef's head and its arc, which then
            // rises out of it a column or two later.
            const int valley = search.mode == EClefMode::Best ? (H + 4) / 12 : (H + 8) / 16;
            if (previousEnd >= 0 && start - previousEnd <= valley) {
                // A start clef's head and its arc with the dots, parted by a thin print, are tried
                // together: the stave's opening bar line may start the chain.
                if (search.mode == EClefMode::Best && from != previousStart)
                    scoreRange(previousStart, end);
                if (++chain == 2)
                    scoreRange(chainStart, end);
            } else {
                chain = 0;
                chainStart = start;
            }
            previousStart = start;
            previousEnd = end;
        }
        i = std::max(end, i + 1);
    }
    return accept.finish();
}

TClefHit TestPercussionClef(const CPageRecognizer& recognizer, const TRect16& window,
                            const std::int16_t* profile)
{
    TClefHit hit;
    const CRunLengthImage& runs = recognizer.GetRunLengthImage();
    const int s = (window.bottom - window.top) / 4, n = window.right - window.left;
    if (s < 2)
        return hit;
    const int low = int(1.8 * s), high = int(2.2 * s), near = int(0.4 * s);
    int previous = -s;
    const auto passes = [&](int column) {
        int a = 0, b = 0;
        const int x = window.left + column;
        if (runs.FindRunInColumn(x, window.top + 3 * s, a, b) != 0)
            return false;
        const double first = a - window.top, last = b - 1 - window.top;
        return first > 0.5 * s && first < 1.2 * s && last > 2.8 * s && last < 3.5 * s;
    };
    for (int i = 0; i < n; ++i) {
        if (profile[i] <= low || profile[i] >= high)
            continue;
        if (i - previous > near && i - previous < s) {
            double score = 0.0;
            if (passes(i))
                score = 0.5;
            if (passes(previous))
                score += 0.5;
            if (score > 0) {
                hit.score = score;
                hit.rect = TRect16{std::int16_t(window.left + previous), std::int16_t(window.top + s),
                                   std::int16_t(window.left + i + 1), std::int16_t(window.top + 3 * s)};
                hit.kind = kClefPercussion;
            }
        }
        previous = i;
    }
    return hit;
}

int DecideStartClef(double g, double f, double c, int cKind, bool fBesideC)
{
    if (g <= 0.64 && f <= 0.66 && c <= 0.55)
        return -1;
    if (g > 0.64 && g >= f && g >= c)
        return kClefG2;
    if (f > 0.66 && f >= c && !(fBesideC && c > 0.55))
        return kClefF4;
    if (c > 0.55)
        return cKind;
    return 0;
}

int LocateStaveStartClef(const CPageRecognizer& recognizer, const TStaveRecord& record, TRect16& rect)
{
    if (record.ValidSliceCount() < 1 || TStaveRecord::ValidLineCount(record.slices[0]) < 5)
        return 0;
    const TStaveSlice& slice = record.slices[0];
    const int top = slice.lineY[0], bottom = slice.lineY[slice.lineCount - 1], H = bottom - top;
    const CRunLengthImage& runs = recognizer.GetRunLengthImage();
    const int width = runs.GetInfo().width;
    if (H < 8 || record.left < 0 || record.left >= width || top < 0 || bottom > runs.GetInfo().height)
        return 0;
    const int words = std::max(width, int(runs.GetInfo().height)) + 16;
    std::vector<std::int16_t> profile(static_cast<std::size_t>(words)), work(static_cast<std::size_t>(words));
    TRect16 window{std::int16_t(std::max(record.left - (H + 2) / 4, 0)), std::int16_t(top),
                   std::int16_t(std::min(record.left + 9 * H / 8, width - 1)), std::int16_t(bottom)};
    const int n = window.right - window.left;
    int m = project(recognizer, window, profile.data(), words);
    // Skip a brace or bracket that a blank gap parts from the clef.
    int candidate = -1, gap = -1;
    for (int i = 0; i < n; ++i) {
        const int v = profile[std::size_t(i)];
        if (v > (H + 4) / 8) {
            if (candidate < 0)
                candidate = i;
        } else if (v < 2) {
            if (gap < 0)
                gap = i;
            else if (candidate >= 0 && !(i - gap < (H + 8) / 16 && i >= (H + 2) / 3))
                candidate = -1;
        }
        if (v >= 2)
            gap = -1;
    }
    if (candidate > 0) {
        window.left = std::int16_t(window.left + candidate);
        m = project(recognizer, window, profile.data(), words);
    }
    TClefSearch search{recognizer, EClefMode::Best, 0,       profile.data(), work.data(),
                       words,      nullptr,         nullptr, window,         window};
    project(recognizer, window, profile.data(), words);
    const TClefHit f = FindFClef(search, window, H);
    project(recognizer, window, profile.data(), words);
    const TClefHit g = FindGClef(search, window, m);
    project(recognizer, window, profile.data(), words);
    const TClefHit c = FindCClef(search, window, m);
    // A C clef's bows with the sharps after them can pass for an F clef's head and dots: such an F hit
    // starts a quarter of the stave's height right of the C hit, where an F clef's own C hit starts with
    // it (or at the system's barline, a little before it).
    const bool fBesideC = 4 * (f.rect.left - c.rect.left) >= H;
    int kind = DecideStartClef(g.score, f.score, c.score, c.kind, fBesideC);
    if (kind < 0) {
        project(recognizer, window, profile.data(), words);
        const TClefHit p = TestPercussionClef(recognizer, window, profile.data());
        kind = p.score > 0 ? kClefPercussion : 0;
        if (kind)
            rect = p.rect;
    } else if (kind == kClefG2) {
        rect = g.rect;
    } else if (kind == kClefF4) {
        rect = f.rect;
    } else if (kind != 0) {
        rect = c.rect;
    }
    if (rect.left < record.left)
        rect.left = std::int16_t(record.left);
    return kind;
}

namespace {

// The rows of ink under a treble clef, counted from the band's top: the first, the figure's first (past
// three blank rows or more) and the last, and the last inked row before the ink stops.
struct TFigureRows
{
    int first = -1, figure = -1, last = -1, inked = -1;
};

// The ink runs from the first inked row of the band while no more than a few blank rows part its pieces (a
// blank row or two may part the figure from the tail). A speck of dirt a blank row under the figure makes it
// taller than `tallest` rows: it is then cut at the last blank row that leaves it no taller.
TFigureRows figureRows(const std::vector<std::int16_t>& counts, int rows, int space, int tallest)
{
    TFigureRows ink, cut;
    for (int i = 0; i < rows; ++i) {
        if (counts[std::size_t(i)] < 2)
            continue;
        if (ink.last >= 0 && i > ink.last + 1 + space / 4)
            break;
        if (ink.last >= 0 && i > ink.last + 1 && ink.last - ink.first < tallest)
            cut = ink;
        ink.first = ink.first < 0 ? i : ink.first;
        ink.figure = ink.figure < 0 || i > ink.last + 3 ? i : ink.figure;
        ink.last = i;
    }
    const int inked = ink.last;
    if (ink.last - ink.first >= tallest && cut.last >= 0)
        ink = cut;
    ink.inked = inked;
    return ink;
}

} // namespace

int StartClefWithOctave(const CPageRecognizer& recognizer, const TStaveRecord& record, const TRect16& clef,
                        int kind, bool* hidden)
{
    if (hidden)
        *hidden = false;
    if (kind != kClefG2 || record.ValidSliceCount() < 1 || TStaveRecord::ValidLineCount(record.slices[0]) < 5)
        return kind;
    const TStaveSlice& slice = record.slices[0];
    const int bottom = slice.lineY[slice.lineCount - 1];
    const int space = (bottom - slice.lineY[0] + 2) / 4;
    const CRunLengthImage& runs = recognizer.GetRunLengthImage();
    // The plain clef's tail ends about a space and a half below the bottom line, so its ink reaches a few
    // rows into this band; the figure, mostly touching the tail, runs on to two and a half spaces below.
    // Only the columns about the clef's middle: the box may hold a system bracket at its left.
    const int middle = (clef.left + clef.right) / 2;
    TRect16 below{std::int16_t(std::max(middle - 3 * space / 4, 0)), std::int16_t(bottom + 4 * space / 3),
                  std::int16_t(std::min(middle + 3 * space / 5, int(runs.GetInfo().width))),
                  std::int16_t(std::min(bottom + 3 * space, int(runs.GetInfo().height)))};
    if (space < 4 || below.right <= below.left || below.bottom <= below.top)
        return kind;
    std::vector<std::int16_t> counts(std::size_t(std::max(below.bottom - below.top, below.right - below.left)));
    int minimum = 0, maximum = 0, mean = 0;
    runs.ProjectRows(below, minimum, maximum, mean, counts.data());
    const TFigureRows rows = figureRows(counts, below.bottom - below.top, space, 8 * space / 5);
    const int first = rows.first, last = rows.last, figure = rows.figure;
    const int high = first < 0 ? 0 : last - first + 1;
    if (hidden)
        *hidden = rows.inked == below.bottom - below.top - 1;
    if (high < 3 * space / 5 || high > 8 * space / 5)
        return kind;
    // The figure itself, below the last three blank rows or more (MuseScore parts it from the tail; a thin
    // scan breaks the figure's waist or its join to the tail by fewer), is as tall as the band must be:
    // specks of dirt under the tail are short, with blank rows between them.
    if (5 * (last - figure + 1) < 3 * space)
        return kind;
    // The width of the figure's lower part, below where the tail may join it.
    runs.ProjectColumns(TRect16{below.left, std::int16_t(below.top + first + 2 * space / 5), below.right,
                                std::int16_t(below.top + last + 1)},
                        minimum, maximum, mean, counts.data());
    int left = -1, right = -1;
    for (int i = 0; i < below.right - below.left; ++i)
        if (counts[std::size_t(i)] > 0) {
            left = left < 0 ? i : left;
            right = i;
        }
    const int wide = left < 0 ? 0 : right - left + 1;
    return wide >= 2 * space / 5 && wide <= 6 * space / 5 ? kClefG2OctaveDown : kind;
}

void BorrowLostStartClefs(const std::vector<TSystemStaves>& systems, const TStaveRecord* records,
                          std::vector<TStartClef>& clefs)
{
    const std::vector<TStartClef> found = clefs;
    const int count = int(systems.size()), staves = int(clefs.size());
    const auto firstLine = [&](int s) {
        return TStaveRecord::ValidLineCount(records[s].slices[0]) >= 5 ? records[s].slices[0].lineY[0] : -1;
    };
    // The stave at `position` of system j, when the clef it starts with was found.
    const auto donor = [&](int j, int position) {
        const int s = systems[std::size_t(j)].first + position;
        return s < staves && found[std::size_t(s)].kind != 0 && firstLine(s) >= 0 ? s : -1;
    };
    for (int i = 0; i < count; ++i) {
        const TSystemStaves& system = systems[std::size_t(i)];
        for (int position = 0; position < system.count; ++position) {
            const int s = system.first + position;
            if (s >= staves || found[std::size_t(s)].kind != 0 || records[s].ValidSliceCount() < 1 ||
                firstLine(s) < 0)
                continue;
            // The same stave of the other systems as many staves, nearest earlier first, then nearest later.
            std::vector<int> donors;
            for (int j = i - 1; j >= 0; --j)
                if (systems[std::size_t(j)].count == system.count && donor(j, position) >= 0)
                    donors.push_back(donor(j, position));
            for (int j = i + 1; j < count; ++j)
                if (systems[std::size_t(j)].count == system.count && donor(j, position) >= 0)
                    donors.push_back(donor(j, position));
            // The clef the stave starts with most often, so that one misread start clef does not spread.
            const auto often = [&](int d) {
                return std::count_if(donors.begin(), donors.end(), [&](int e) {
                    return found[std::size_t(e)].value == found[std::size_t(d)].value;
                });
            };
            int from = -1;
            for (const int d : donors)
                if (from < 0 || often(d) > often(from))
                    from = d;
            if (from < 0)
                continue;
            TStartClef& lost = clefs[std::size_t(s)];
            lost = found[std::size_t(from)];
            const int dx = records[s].left - records[from].left, dy = firstLine(s) - firstLine(from);
            lost.box = TRect16{std::int16_t(lost.box.left + dx), std::int16_t(lost.box.top + dy),
                               std::int16_t(lost.box.right + dx), std::int16_t(lost.box.bottom + dy)};
        }
    }
}

void SettleStartClefOctaves(const std::vector<TSystemStaves>& systems, std::vector<TStartClef>& clefs)
{
    const std::vector<TStartClef> found = clefs;
    const int staves = int(clefs.size());
    const auto treble = [&](int s) { return s < staves && found[std::size_t(s)].kind == kClefG2; };
    const auto seen = [&](int s) { return treble(s) && !found[std::size_t(s)].figureHidden; };
    for (const TSystemStaves& system : systems)
        for (int position = 0; position < system.count; ++position) {
            const int s = system.first + position;
            if (!treble(s))
                continue;
            int octave = 0, plain = 0;
            for (const TSystemStaves& other : systems) {
                const int t = other.first + position;
                if (&other == &system || other.count != system.count || !seen(t))
                    continue;
                ++(found[std::size_t(t)].value == kClefG2OctaveDown ? octave : plain);
            }
            if (octave >= (seen(s) ? 2 : 1) && plain == 0)
                clefs[std::size_t(s)].value = kClefG2OctaveDown;
            else if (plain >= 2 && octave == 0)
                clefs[std::size_t(s)].value = kClefG2;
        }
}

void LocateMeasureStartClef(const CPageRecognizer& recognizer, const TStaveRecord& record, int stave,
                            const TRect16& window, std::int16_t* changes, CLocMgrClef& manager)
{
    const CRunLengthImage& runs = recognizer.GetRunLengthImage();
    const int width = runs.GetInfo().width, height = runs.GetInfo().height;
    TStaveSlice a, b;
    a.x = window.left;
    b.x = window.right;
    GetStaveSliceAtX(a, record);
    GetStaveSliceAtX(b, record);
    if (TStaveRecord::ValidLineCount(a) < 5 || TStaveRecord::ValidLineCount(b) < 5 ||
        window.right <= window.left)
        return;
    const auto span = [&](const TStaveSlice& s, int x) {
        return TRect16{std::int16_t(std::max(x, 0)), std::int16_t(std::max(s.lineY[0], 0)),
                       std::int16_t(std::min(x, width)),
                       std::int16_t(std::min(s.lineY[s.lineCount - 1], height))};
    };
    const TRect16 A = span(a, window.left), B = span(b, window.right);
    const int H = (recognizer.GetPageUnit() + (A.bottom - A.top) + (B.bottom - B.top) + 1) >> 1;
    if (H < 8)
        return;
    const int words = std::max(width, height) + 16;
    std::vector<std::int16_t> profile(static_cast<std::size_t>(words)), work(static_cast<std::size_t>(words));
    TRect16 trial;
    trial.right = std::int16_t(std::min(window.right + 3 * H / 8, width - 1));
    trial.left = std::int16_t(std::max(trial.right - H, int(window.left)));
    trial.top = std::int16_t((A.top + B.top) / 2);
    trial.bottom = std::int16_t((A.bottom + B.bottom) / 2);
    if (trial.right <= trial.left || trial.bottom <= trial.top)
        return;
    project(recognizer, trial, profile.data(), words);
    int right = trial.right - trial.left - 1;
    while (right > 0 && profile[std::size_t(right)] <= (H + 10) / 20)
        --right;
    trial.right = std::int16_t(trial.left + right + 1);
    trial.left = window.left;
    if (trial.right <= trial.left)
        return;
    TClefSearch search{
        recognizer, EClefMode::Change, stave, profile.data(), work.data(), words, changes, &manager, A, B};
    const int m = project(recognizer, trial, profile.data(), words);
    FindFClef(search, trial, H);
    project(recognizer, trial, profile.data(), words);
    FindGClef(search, trial, m);
    project(recognizer, trial, profile.data(), words);
    FindCClef(search, trial, m);
}
