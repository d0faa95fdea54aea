#include "recognition/symbols/LocMgrBeam.h"

#include "recognition/driver/PageRecognizer.h"
#include "recognition/driver/RunLengthImage.h"
#include "recognition/driver/StaveBlock.h"
#include "recognition/run/RecogPageResult.h"
#include "recognition/symbols/BitmapEraser.h"
#include "recognition/symbols/LocExc.h"
#include "recognition/symbols/PageLocalizer.h"
#include "recognition/symbols/StemStore.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr double kLocMgrBeamSlopesAgree = 0.9;
constexpr int kMaxStackedBeams = 4;
// Stacked beams lie about 1.55 beam thicknesses apart, top to top.
constexpr double kStackPitch = 1.55;

int roundToIntInLocMgrBeam(double v)
{
    return int(std::lround(v));
}

int lengthOf(const TLocBeamLine& line)
{
    return std::abs(line.x2 - line.x1);
}

// Whether the stem's columns hold a white row within `depth` rows beyond `edge` (down, or up): the ink
// further on is then a mark set against the beam, not the stem running on through it.
bool whiteRowBeyond(const CRunLengthImage& runs, const TRect32& stem, int edge, int depth, bool down)
{
    for (int k = 1; k <= depth; ++k) {
        int a = 0, b = 0;
        if (runs.FindRunInRow(stem.left, down ? edge + k : edge - k, a, b) != 0 && b > stem.right)
            return true;
    }
    return false;
}

// Whether every column from `from` to `to` holds a black run about a beam thick through the middle of the
// line's band, or a few rows off it: a mark set on the beam (a dynamic's letters) hides the beam's edge from
// the trace and may tilt the trace's end, but leaves the beam's band black under it.
bool bandSolid(const CRunLengthImage& runs, const TLocBeamLine& line, int from, int to)
{
    const int t = std::abs(line.thickness), slack = std::max(2, t / 3);
    const int width = int(runs.GetInfo().width), height = int(runs.GetInfo().height);
    if (t < 3 || from > to || from < 0 || to >= width)
        return false;
    for (int x = from; x <= to; ++x) {
        const int middle = line.YAt(x) + std::min(line.thickness, 0) + t / 2;
        bool held = false;
        for (int k = 0; k <= slack && !held; ++k)
            for (const int y : {middle - k, middle + k}) {
                int a = 0, b = 0;
                if (y >= 0 && y < height && runs.FindRunInColumn(x, y, a, b) == 0 && b - a >= t - 2) {
                    held = true;
                    break;
                }
            }
        if (!held)
            return false;
    }
    return true;
}

// How far past the line's end the stem stands when the beam's band runs on solid to it within `reach`;
// 0 otherwise.
int solidReach(const CRunLengthImage& runs, const TLocBeamLine& line, const TRect32& stem, int reach)
{
    const int from = stem.left > line.x2 ? line.x2 + 1 : stem.right + 1;
    const int to = stem.left > line.x2 ? stem.left - 1 : line.x1 - 1;
    const int distance = to - from + 2;
    return distance > 1 && distance <= reach && bandSolid(runs, line, from, to) ? distance : 0;
}

// Length-weighted mix of two slopes and intercepts into a.
void mixLines(TLocBeamLine& a, const TLocBeamLine& b)
{
    const double la = lengthOf(a), lb = lengthOf(b);
    const double w = la <= 0 ? 0.0 : lb <= 0 ? 1.0 : la / (la + lb);
    a.slope = w * a.slope + (1 - w) * b.slope;
    a.intercept = w * a.intercept + (1 - w) * b.intercept;
}

} // namespace

TLocBeamLine CLocMgrBeam::LineOf(const CLocBeamPage& beam)
{
    const TBeamGeometry& g = beam.geometry;
    TLocBeamLine line;
    line.found = 1;
    line.x1 = g.left;
    line.y1 = g.leftY;
    line.x2 = g.right;
    line.y2 = g.rightY;
    line.thickness = g.thickness;
    line.thicknessClass = g.words[0];
    line.slope = g.slope;
    line.intercept = g.extra;
    return line;
}

void CLocMgrBeam::SetLine(CLocBeamPage& beam, const TLocBeamLine& line)
{
    TBeamGeometry& g = beam.geometry;
    g.left = line.x1;
    g.leftY = line.y1;
    g.right = line.x2;
    g.rightY = line.y2;
    g.thickness = line.thickness;
    g.words[0] = line.thicknessClass;
    g.slope = line.slope;
    g.extra = line.intercept;
}

const TLocMgrData& CLocMgrBeam::Head(int i) const
{
    throw CLocExc_BadNum(i);
}

void CLocMgrBeam::RemoveAt(int i)
{
    if (i < 0 || i >= int(m_beams.size()))
        throw CLocExc_BadNum(i);
    m_beams.erase(m_beams.begin() + i);
}

const CLocBeamPage& CLocMgrBeam::Beam(int i) const
{
    if (i < 0 || i >= int(m_beams.size()))
        throw CLocExc_BadNum(i);
    return m_beams[std::size_t(i)];
}

TStaveContext* CLocMgrBeam::contextOf(int stave) const
{
    CLocStemStore* store = m_owner ? m_owner->FindStemStore(stave) : nullptr;
    return store ? &store->Context() : nullptr;
}

void CLocMgrBeam::insertSorted(CLocBeamPage&& beam)
{
    const auto at = std::upper_bound(m_beams.begin(), m_beams.end(), beam.geometry.left,
                                     [](int x, const CLocBeamPage& b) { return x < b.geometry.left; });
    m_beams.insert(at, std::move(beam));
}

bool CLocMgrBeam::JoinBeamLines(TLocBeamLine& a, const TLocBeamLine& b, int gap, int solidGap) const
{
    const int apart = std::max(b.x1 - a.x2 - 1, a.x1 - b.x2 - 1);
    if (apart > std::max(gap, solidGap))
        return false;
    const int ta = std::max(a.thickness, 1), tb = std::max(b.thickness, 1);
    const int aTop = std::min(a.y1, a.y2), aBottom = std::max(a.y1, a.y2) + ta;
    const int bTop = std::min(b.y1, b.y2), bBottom = std::max(b.y1, b.y2) + tb;
    if (aTop > bBottom + ta || bTop > aBottom + tb)
        return false;
    if (2 * ta < tb || 2 * tb < ta || std::fabs(a.slope - b.slope) >= kLocMgrBeamSlopesAgree)
        return false;
    const int tolerance = roundToIntInLocMgrBeam(0.75 * ta + 1.5);
    // The shorter segment's ends lie on the longer one's line: a short trace's slope, which a mark at its
    // end may tilt, says little far from it.
    const TLocBeamLine& longer = lengthOf(a) >= lengthOf(b) ? a : b;
    const TLocBeamLine& shorter = lengthOf(a) >= lengthOf(b) ? b : a;
    if (std::abs(shorter.y1 - longer.YAt(shorter.x1)) > tolerance ||
        std::abs(shorter.y2 - longer.YAt(shorter.x2)) > tolerance)
        return false;
    // Apart: the gap between them must be mostly beam.
    const bool aFirst = a.x2 < b.x1;
    if (aFirst || b.x2 < a.x1) {
        const TLocBeamLine& left = aFirst ? a : b;
        const TLocBeamLine& right = aFirst ? b : a;
        int x0 = left.x2 + 1, x1 = right.x1 - 1;
        if (x1 - x0 + 1 < 4) {
            const int middle = (x0 + x1) / 2;
            x0 = middle - 2;
            x1 = middle + 2;
        }
        const int high = std::max(1, ta);
        if (high >= 3 && x1 - x0 + 1 >= 3 && m_owner) {
            const CRunLengthImage& runs = m_owner->Recognizer().GetRunLengthImage();
            int inked = 0, total = 0;
            for (int x = x0; x <= x1; ++x) {
                const int y0 = left.YAt(x);
                for (int y = y0; y < y0 + high; ++y) {
                    int s = 0, e = 0;
                    ++total;
                    if (x >= 0 && y >= 0 && x < int(runs.GetInfo().width) && y < int(runs.GetInfo().height) &&
                        runs.FindRunInColumn(x, y, s, e) == 0)
                        ++inked;
                }
            }
            if (8 * inked < 5 * total)
                return false;
        }
        // Past the usual gap the band between the facing ends must be beam in every column.
        TLocBeamLine chord = left;
        chord.x1 = left.x2;
        chord.y1 = left.y2;
        chord.x2 = right.x1;
        chord.y2 = right.y1;
        chord.SlopeFromEnds();
        if (apart > gap && !(m_owner && bandSolid(m_owner->Recognizer().GetRunLengthImage(), chord, x0, x1)))
            return false;
    }
    const TLocBeamLine before = a;
    mixLines(a, b);
    if (b.x1 < a.x1) {
        a.x1 = b.x1;
        a.y1 = b.y1;
    }
    if (b.x2 > a.x2) {
        a.x2 = b.x2;
        a.y2 = b.y2;
    }
    a.thickness = (before.thickness + b.thickness + 1) / 2;
    a.thicknessClass = std::max(before.thicknessClass, b.thicknessClass);
    return true;
}

bool CLocMgrBeam::ContinuesBeam(const TLocBeamLine& a, const TLocBeamLine& b)
{
    if (b.x1 < a.x1 || b.x2 > a.x2)
        return false;
    const int sum = std::abs(a.thickness) + std::abs(b.thickness);
    return std::abs(b.y1 - a.YAt(b.x1)) <= sum && std::abs(b.y2 - a.YAt(b.x2)) <= sum;
}

void CLocMgrBeam::addSegments()
{
    for (int s = 0; s < kMaxStemStores; ++s) {
        CLocStemStore* store = m_owner->FindStemStore(s);
        if (!store)
            continue;
        const int H = store->Context().height;
        const int pageWidth = m_owner->Recognizer().GetRunLengthImage().GetInfo().width;
        for (int i = 0; i < store->Count(); ++i) {
            const CLocStem& stem = store->At(i);
            for (int end = 0; end < 2; ++end) {
                const TLocBeamLine& segment = stem.beamLines[end];
                if (!segment.found)
                    continue;
                const int reach = std::min(pageWidth - 1, std::max(segment.x2, stem.stem.right) + H);
                bool taken = false;
                for (std::size_t k = 0; k < m_beams.size() && !taken; ++k) {
                    CLocBeamPage& beam = m_beams[k];
                    if (beam.geometry.left > reach || beam.HasStem(s, i))
                        break;
                    TLocBeamLine line = LineOf(beam);
                    if (!JoinBeamLines(line, segment, H / 6, H) || !beam.AddStem(s, i, end))
                        continue;
                    SetLine(beam, line);
                    CLocBeamPage moved = beam;
                    m_beams.erase(m_beams.begin() + std::ptrdiff_t(k));
                    insertSorted(std::move(moved));
                    taken = true;
                }
                if (taken)
                    continue;
                CLocBeamPage beam(m_owner);
                SetLine(beam, segment);
                const auto& pair = m_owner->GetStavePair(s);
                beam.joinFirst = pair[0];
                beam.joinSecond = pair[1];
                beam.AddStem(s, i, end);
                insertSorted(std::move(beam));
            }
        }
    }
}

void CLocMgrBeam::collectCrossingStems()
{
    for (CLocBeamPage& beam : m_beams)
        beam.extra = beam.Count();
    const CRunLengthImage& runs = m_owner->Recognizer().GetRunLengthImage();
    for (int s = 0; s < kMaxStemStores; ++s) {
        CLocStemStore* store = m_owner->FindStemStore(s);
        if (!store || !store->Context().workBuffers)
            continue;
        const int H = store->Context().height;
        for (int i = 0; i < store->Count(); ++i) {
            const TRect32& r = store->At(i).stem;
            const bool traced = store->At(i).beamLines[0].found || store->At(i).beamLines[1].found;
            for (CLocBeamPage& beam : m_beams) {
                if (beam.geometry.left > r.right + H)
                    break;
                // A stem that traced no beam may stand up to a stave height past a beam's end where the
                // beam's band runs on solid to it under a mark that stopped the trace.
                const int margin = traced ? H / 4 : std::max(H / 4, solidReach(runs, LineOf(beam), r, H));
                int side = 0;
                if (beam.HasStem(s, i) || !beam.CanAttachStem(r, margin, side, store->Context()))
                    continue;
                // Only a beam that crosses the stem at one of its ends.
                const int y = beam.geometry.leftY +
                              roundToIntInLocMgrBeam(((r.left + r.right) / 2 - beam.geometry.left) *
                                                     beam.geometry.slope);
                // A stem that traced no beam of its own may run on past the beam's far edge a space more,
                // into a mark touching the beam there (a tuplet's number), or two spaces more into a mark
                // that a white row parts from the beam (a dynamic's letters under a beam's end), where it
                // is cut at the beam.
                const int tolerance = std::max(beam.geometry.thickness, H / 8);
                const int end = side ? r.bottom : r.top, edge = side ? y + beam.geometry.thickness : y,
                          past = side ? end - edge : edge - end;
                const bool apart = past > tolerance + H / 4 && whiteRowBeyond(runs, r, edge, tolerance, side);
                if (std::abs(end - y) > tolerance &&
                    std::abs(end - (y + beam.geometry.thickness)) > tolerance &&
                    (traced || past < 0 || past > tolerance + (apart ? H / 2 : H / 4)))
                    continue;
                if (apart) {
                    CLocStem& stem = store->At(i);
                    stem.ClipStem(side ? stem.stem.top : edge, side ? edge : stem.stem.bottom);
                }
                beam.AddStem(s, i, side);
            }
        }
    }
}

void CLocMgrBeam::joinBeams()
{
    for (std::size_t i = 0; i < m_beams.size(); ++i) {
        bool again = true;
        while (again) {
            again = false;
            TLocBeamLine a = LineOf(m_beams[i]);
            const int gap = (3 * std::max(a.thickness, 1) + 1) / 2;
            for (std::size_t j = i + 1; j < m_beams.size(); ++j) {
                if (m_beams[j].geometry.left >= a.x2 + gap)
                    break;
                const TLocBeamLine b = LineOf(m_beams[j]);
                if (!JoinBeamLines(a, b, gap) && !ContinuesBeam(a, b))
                    continue;
                SetLine(m_beams[i], a);
                m_beams[i].MergeStems(m_beams[j]);
                m_beams[i].extra += m_beams[j].extra;
                m_beams.erase(m_beams.begin() + std::ptrdiff_t(j));
                again = true;
                break;
            }
        }
    }
}

// Where two staves' beams lie over each other, a stem of the beam nearer its heads may run on across the
// white between the beams into the other, which its trace then followed: a stem that meets its beam only
// across a white gap of a few rows, beyond which another beam crosses it, is that other beam's, and it
// ends there.
void CLocMgrBeam::moveBridgedStems()
{
    const CRunLengthImage& runs = m_owner->Recognizer().GetRunLengthImage();
    const int height = int(runs.GetInfo().height);
    const auto bandOf = [](const TLocBeamLine& line, int x, int& top, int& thickness) {
        thickness = std::max(std::abs(line.thickness), 1);
        top = std::min(line.YAt(x), line.YAt(x) + line.thickness);
    };
    // The beam, other than `skip`, whose band at x has its edge facing away from the heads at row y.
    const auto beamAt = [&](int x, int y, int side, std::size_t skip) -> std::size_t {
        for (std::size_t j = 0; j < m_beams.size(); ++j) {
            const TLocBeamLine line = LineOf(m_beams[j]);
            int top = 0, thickness = 0;
            bandOf(line, x, top, thickness);
            const int edge = side == 0 ? top : top + thickness;
            if (j != skip && x >= line.x1 && x <= line.x2 && std::abs(edge - y) <= (thickness + 1) / 2)
                return j;
        }
        return m_beams.size();
    };
    for (std::size_t b = 0; b < m_beams.size(); ++b) {
        for (int k = 0; k < m_beams[b].Count();) {
            int stave = 0, index = 0, side = 0;
            m_beams[b].GetStem(k, stave, index, side);
            CLocStem& stem = m_beams[b].StemRecordAt(k);
            const int x = (stem.stem.left + stem.stem.right) / 2;
            int top = 0, thickness = 0;
            bandOf(LineOf(m_beams[b]), x, top, thickness);
            // The beam's run in the stem's column must end within half a thickness of the band's edge toward
            // the heads, and white follow it there.
            int bandStart = 0, bandEnd = 0, whiteStart = 0, whiteEnd = 0;
            const int middle = top + thickness / 2;
            bool bridged =
                middle >= 0 && middle < height && runs.FindRunInColumn(x, middle, bandStart, bandEnd) == 0;
            const int next = side == 0 ? bandEnd : bandStart - 1;
            bridged =
                bridged &&
                (side == 0 ? bandEnd <= top + thickness + thickness / 2 : bandStart >= top - thickness / 2) &&
                next >= 0 && next < height && runs.FindRunInColumn(x, next, whiteStart, whiteEnd) != 0 &&
                whiteEnd - whiteStart >= 3 && whiteEnd - whiteStart <= thickness;
            const int beyond = side == 0 ? whiteEnd : whiteStart;
            const std::size_t other = bridged ? beamAt(x, beyond, side, b) : m_beams.size();
            if (other == m_beams.size() || m_beams[other].HasStem(stave, index)) {
                ++k;
                continue;
            }
            stem.ClipStem(side == 0 ? beyond : stem.stem.top, side == 0 ? stem.stem.bottom : beyond);
            m_beams[other].AddStem(stave, index, side);
            m_beams[b].RemoveStem(k);
        }
    }
}

void CLocMgrBeam::trimToStems()
{
    for (CLocBeamPage& beam : m_beams) {
        if (beam.Count() == 0)
            continue;
        int left = 0, right = 0;
        for (int k = 0; k < beam.Count(); ++k) {
            const TRect32& r = beam.StemRecordAt(k).stem;
            left = k == 0 ? r.left : std::min(left, r.left);
            right = k == 0 ? r.right : std::max(right, r.right);
        }
        TLocBeamLine line = LineOf(beam);
        if (left > line.x1) {
            line.y1 = line.YAt(left);
            line.x1 = left;
        }
        if (right < line.x2) {
            line.y2 = line.YAt(right);
            line.x2 = right;
        }
        SetLine(beam, line);
    }
}

void CLocMgrBeam::prune()
{
    std::vector<CLocBeamPage> kept;
    for (CLocBeamPage& beam : m_beams) {
        int stave = 0, majority = 0;
        if (beam.Count() < 2)
            continue;
        beam.GetDominantStave(stave, majority);
        const TStaveContext* context = contextOf(stave);
        const int H = context ? context->height : 0;
        const TLocBeamLine line = LineOf(beam);
        const int least = beam.extra >= 2 ? (H + 2) / 3 : (H + 1) / 2;
        if (lengthOf(line) > least)
            kept.push_back(beam);
    }
    m_beams.swap(kept);
    // Two beams on the same stem end: the inner one (nearer the notes) is a stacked beam of the outer.
    for (std::size_t i = 0; i < m_beams.size(); ++i)
        for (std::size_t j = i + 1; j < m_beams.size();) {
            CLocBeamPage& a = m_beams[i];
            CLocBeamPage& b = m_beams[j];
            if (b.geometry.left >= a.geometry.right + 2 * std::max(b.geometry.thickness, 1))
                break;
            bool shared = false, bottom = false;
            for (int k = 0; k < b.Count(); ++k) {
                int stave = 0, stem = 0, side = 0;
                b.GetStem(k, stave, stem, side);
                bottom = bottom || side == 1;
                if (a.HasStemOnSide(stave, stem, side))
                    shared = true;
            }
            for (int k = 0; k < a.Count(); ++k) {
                int stave = 0, stem = 0, side = 0;
                a.GetStem(k, stave, stem, side);
                bottom = bottom || side == 1;
            }
            if (!shared) {
                ++j;
                continue;
            }
            // The inner beam lies nearer the notes: the higher one when the beams are at bottom ends.
            const int ya = std::min(a.geometry.leftY, a.geometry.rightY);
            const int yb = std::min(b.geometry.leftY, b.geometry.rightY);
            const bool aInner = bottom ? ya < yb : ya > yb;
            CLocBeamPage& outer = aInner ? b : a;
            const CLocBeamPage& inner = aInner ? a : b;
            if (inner.Count() > 0) {
                TLocBeamLine line = LineOf(outer);
                const TLocBeamLine other = LineOf(inner);
                const int before = outer.Count();
                outer.MergeStems(inner);
                if (outer.Count() != before) {
                    mixLines(line, other);
                    if (other.x1 < line.x1) {
                        line.y1 = line.YAt(other.x1);
                        line.x1 = other.x1;
                    }
                    if (other.x2 > line.x2) {
                        line.y2 = line.YAt(other.x2);
                        line.x2 = other.x2;
                    }
                    SetLine(outer, line);
                }
            }
            if (aInner) {
                std::swap(m_beams[i], m_beams[j]);
            }
            m_beams.erase(m_beams.begin() + std::ptrdiff_t(j));
        }
    std::stable_sort(m_beams.begin(), m_beams.end(),
                     [](const CLocBeamPage& a, const CLocBeamPage& b) { return a.geometry.left < b.geometry.left; });
}

bool CLocMgrBeam::AttachToStem(CLocStem& stem, int end, int y, int left, int right, int pitch, double slope)
{
    if (end < 0 || end > 1 || pitch <= 0)
        return false;
    TLocStemEnd& e = stem.ends[end];
    int first = end == 0 ? y : y + pitch;
    const int stemEnd = end == 0 ? stem.stem.top : stem.stem.bottom;
    // A beam far from the stem's end (across its heads) is not this end's; a stem that runs on past the
    // beam into a mark touching it (a tuplet's number, a dynamic's letter) is cut at the beam.
    const int length = stem.stem.bottom - stem.stem.top;
    const int past = end == 0 ? first - stemEnd : stemEnd - first;
    if (std::abs(first - stemEnd) > std::max(2 * pitch, length / 4) && (past < 0 || past > 3 * pitch))
        return false;
    if (std::abs(first - stemEnd) <= (2 * pitch + 2) / 3)
        first = (first + stemEnd) / 2;
    const int reach = (3 * pitch + 1) / 2;
    const bool onLeft = left <= stem.stem.left - reach;
    const bool onRight = right >= stem.stem.right + reach;
    if (!onLeft && !onRight)
        return false;
    e = TLocStemEnd();
    e.pitch = end == 0 ? pitch : -pitch;
    e.slope = slope;
    e.firstY = first;
    e.lastLeftY = e.lastRightY = first + e.pitch;
    e.left = onLeft ? 1 : 0;
    e.right = onRight ? 1 : 0;
    if (end == 0)
        stem.stem.top = y;
    else
        stem.stem.bottom = y + pitch;
    return true;
}

int CLocMgrBeam::BeamsInBand(int length, int thickness)
{
    if (length <= 0)
        return 0;
    if (thickness <= 0)
        return 1;
    return 1 + std::max(0, roundToIntInLocMgrBeam((length - thickness) / (kStackPitch * thickness)));
}

void CLocMgrBeam::FollowEndBeams(CLocStem& stem, int end, const TStaveContext& context) const
{
    TLocStemEnd& e = stem.ends[end];
    if (!e.HasBeams() || !m_owner)
        return;
    const CRunLengthImage& runs = m_owner->Recognizer().GetRunLengthImage();
    const int H = context.height;
    const int space = context.stave ? context.stave->lineDistance : H / 4;
    const int T = std::max(context.third.mean, 2);
    const int d = std::min(space, (H + 3) / 6) + 2;
    const int direction = end == 0 ? 1 : -1;
    // The band walk stays a staff space away from the other end of the stem.
    const int limit = end == 0 ? stem.stem.bottom - space : stem.stem.top + space;
    const int startY = end == 0 ? e.firstY - e.pitch / 2 : e.firstY + (-e.pitch) / 2;
    for (int side = 0; side < 2; ++side) {
        std::int32_t& count = side == 0 ? e.left : e.right;
        if (count <= 0)
            continue;
        int counts[3] = {};
        bool merged = false;
        for (int c = 0; c < 3; ++c) {
            const int offset = d * (c + 1) / 3;
            const int x = side == 0 ? stem.stem.left - offset : stem.stem.right + offset;
            if (x < 0 || x >= int(runs.GetInfo().width))
                continue;
            int y = startY + roundToIntInLocMgrBeam((x - (stem.stem.left + stem.stem.right) / 2) * e.slope);
            int bands = 0, white = 0;
            for (int guard = 0; guard < 4 * kMaxStackedBeams && bands < kMaxStackedBeams; ++guard) {
                if (y < 0 || y >= int(runs.GetInfo().height) || (direction > 0 ? y > limit : y < limit))
                    break;
                int a = 0, b = 0;
                if (runs.FindRunInColumn(x, y, a, b) != 0) {
                    // White: the next black run must follow within about a beam's thickness.
                    white += direction > 0 ? b - y : y - a + 1;
                    if (bands > 0 ? white > std::max(T, space / 2) : white > T)
                        break;
                    y = direction > 0 ? b : a - 1;
                    continue;
                }
                const int length = b - a;
                // A staff line beside the beams, or in the gap between two, is passed over.
                if (2 * length >= T) {
                    const int beams = BeamsInBand(length, T);
                    merged = merged || (c > 0 && beams > 1);
                    bands += beams;
                    white = 0;
                }
                y = direction > 0 ? b : a - 1;
            }
            counts[c] = std::min(bands, kMaxStackedBeams);
        }
        // A stacked beam starts at the stem and runs on past the three columns. Where one column reads two
        // beams merged in one band and another sees fewer, the band is a mark touching the beam (a dynamic's
        // letter hanging from it, off the stem or against it) and the fewest beams a column sees stand.
        std::sort(counts, counts + 3);
        const int* fewest = std::find_if(counts, counts + 3, [](int k) { return k > 0; });
        count = std::max(1, merged && fewest != counts + 3 ? *fewest : counts[1]);
    }
}

void CLocMgrBeam::attach()
{
    for (std::size_t k = 0; k < m_beams.size();) {
        CLocBeamPage& beam = m_beams[k];
        beam.SortStems();
        TLocBeamLine line = LineOf(beam);
        line.SlopeFromEnds();
        SetLine(beam, line);
        for (int i = 0; i < beam.Count();) {
            int stave = 0, index = 0, side = 0;
            beam.GetStem(i, stave, index, side);
            CLocStem& stem = beam.StemRecordAt(i);
            const TStaveContext* context = contextOf(stave);
            const int T = context ? context->third.mean : line.thickness;
            const int pitch = (line.thickness + 2 * T + 1) / 3;
            const int y = line.YAt((stem.stem.left + stem.stem.right) / 2);
            if (AttachToStem(stem, side, y, line.x1, line.x2, pitch, line.slope)) {
                if (context)
                    FollowEndBeams(stem, side, *context);
                ++i;
            } else {
                beam.RemoveStem(i);
            }
        }
        if (beam.Count() == 0)
            m_beams.erase(m_beams.begin() + std::ptrdiff_t(k));
        else
            ++k;
    }
}

void CLocMgrBeam::Sort()
{
    m_beams.clear();
    if (!m_owner)
        return;
    addSegments();
    if (m_beams.empty())
        return;
    collectCrossingStems();
    joinBeams();
    moveBridgedStems();
    trimToStems();
    prune();
    attach();
}

void CLocMgrBeam::StemRemoved(int stave, int stem)
{
    for (std::size_t k = 0; k < m_beams.size();) {
        CLocBeamPage& beam = m_beams[k];
        for (int i = 0; i < beam.Count();) {
            int s = 0, m = 0, side = 0;
            beam.GetStem(i, s, m, side);
            if (s == stave && m == stem) {
                beam.RemoveStem(i);
                continue;
            }
            if (s == stave && m > stem)
                beam.SetStem(i, s, m - 1, side);
            ++i;
        }
        if (beam.Count() == 0)
            m_beams.erase(m_beams.begin() + std::ptrdiff_t(k));
        else
            ++k;
    }
}

void CLocMgrBeam::StemInserted(int stave, int stem, bool split)
{
    for (CLocBeamPage& beam : m_beams)
        for (int i = 0; i < beam.Count(); ++i) {
            int s = 0, m = 0, side = 0;
            beam.GetStem(i, s, m, side);
            if (s != stave)
                continue;
            if (m > stem)
                beam.SetStem(i, s, m + 1, side);
            else if (m == stem && split && side == 1)
                beam.SetStem(i, s, m + 1, side);
        }
}

int CLocMgrBeam::CommitAll(CRecogPageResult& result, int cursor)
{
    int written = 0;
    for (CLocBeamPage& beam : m_beams) {
        // Stems without heads, or whose end lost its beams, leave the beam.
        for (int i = 0; i < beam.Count();) {
            int stave = 0, index = 0, side = 0;
            beam.GetStem(i, stave, index, side);
            const CLocStem& stem = beam.StemRecordAt(i);
            if (stem.headCount <= 0 || stem.direction == 0 || !stem.ends[side].HasBeams() ||
                (stem.direction > 0) != (side == 0))
                beam.RemoveStem(i);
            else
                ++i;
        }
        if (beam.Count() < 2) {
            for (int i = 0; i < beam.Count(); ++i) {
                int stave = 0, index = 0, side = 0;
                beam.GetStem(i, stave, index, side);
                beam.StemRecordAt(i).ends[side] = TLocStemEnd();
            }
            continue;
        }
        int stave = 0, majority = 0;
        beam.GetDominantStave(stave, majority);
        if (!result.SelectStave(cursor, stave))
            continue;
        const TLocBeamLine line = LineOf(beam);
        CBeamChunkData* created = result.AddBeam(cursor, line.y1, line.y2);
        if (!created)
            continue;
        ++written;
        // Left to right: the stems are held by stave, then by index descending (right to left).
        for (int i = beam.Count() - 1; i >= 0; --i) {
            int s = 0, index = 0, side = 0;
            beam.GetStem(i, s, index, side);
            CLocStem& stem = beam.StemRecordAt(i);
            if (stem.committed)
                continue;
            m_owner->CommitStem(result, stem, s, created, side, s - stave);
        }
    }
    return written;
}

void CLocMgrBeam::Erase(CBitmapEraser& eraser) const
{
    for (const CLocBeamPage& beam : m_beams) {
        std::vector<const CLocStem*> stems;
        std::vector<int> sides, staves;
        for (int i = 0; i < beam.Count(); ++i) {
            int s = 0, index = 0, side = 0;
            beam.GetStem(i, s, index, side);
            stems.push_back(&beam.StemRecordAt(i));
            sides.push_back(side);
            staves.push_back(s);
        }
        std::vector<std::size_t> order(stems.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::sort(order.begin(), order.end(),
                  [&](std::size_t a, std::size_t b) { return stems[a]->stem.left < stems[b]->stem.left; });
        for (std::size_t k = 0; k + 1 < order.size(); ++k) {
            const CLocStem& a = *stems[order[k]];
            const CLocStem& b = *stems[order[k + 1]];
            const TLocStemEnd& ea = a.ends[sides[order[k]]];
            const TLocStemEnd& eb = b.ends[sides[order[k + 1]]];
            if (ea.right <= 0 || eb.left <= 0)
                continue;
            const TStaveContext* context = contextOf(staves[order[k]]);
            const int d = std::max(1, (context ? context->third.mean : beam.geometry.thickness) / 3);
            const auto span = [d](const TLocStemEnd& e, int count, int& top, int& bottom) {
                const int last = e.firstY + e.pitch * std::max(count, 1);
                top = std::min(e.firstY, last) - d;
                bottom = std::max(e.firstY, last) + d;
            };
            int ta = 0, ba = 0, tb = 0, bb = 0;
            span(ea, ea.right, ta, ba);
            span(eb, eb.left, tb, bb);
            eraser.EraseQuad(a.stem.right + 1, ta, ba, b.stem.left - 1, tb, bb);
        }
    }
}
