// Lines and words of the character recognizer's glyphs.
#include "recognition/text/CharRecognizer.h"

#include "recognition/text/Image.h"

#include "platform/core/TextCodec.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr const char* kLettersAndDigits =
    "qwertyuiopasdfghjklzxcvbnmQWERTYUIOPASDFGHJKLZXCVBNM1234567890&%äÄüÜöÖß";

// A single matching character anywhere is enough, so for a text of several letters this asks
// whether it contains one of the set, not whether it consists of them.
bool holds(const CString& text, const char* set)
{
    return text.FindOneOf(set) >= 0;
}
// Compares one byte, so the set must be plain ASCII. An empty text begins with nothing and gives
// false.
bool beginsWith(const CString& text, const char* set)
{
    return text.GetLength() > 0 && std::string_view(set).find(text[0]) != std::string_view::npos;
}
int centreInTextWords(const CGlyphRecord& g)
{
    return int((g.rect.left + g.rect.right) / 2);
}

// Counts characters rather than bytes, so that an umlaut, two bytes in UTF-8, does not make a
// one-letter word look like two in commitWord.
int characterCountInTextWords(const CString& text)
{
    return vl::utf8CharacterCount(text.str());
}

} // namespace

// The order is fixed. AssignLines gives the glyphs their lines and sorts them into one run per
// line, which the next three steps walk. Split glyphs are rejoined before words are measured, and
// GroupLines needs the finished words.
void CCharRecognizer::BuildWords()
{
    AssignLines();
    RejectSymbolLines();
    RejoinSplitGlyphs();
    AssembleWords();
    GroupLines();
}

// Tests the vertical overlap of glyph and line band. The overlap asked for is 35% of the smaller
// height: with a band from 100 to 130 and a glyph 30 high the limit is 10, so the glyph may start
// no lower than 120 and end no higher than 110.
bool CCharRecognizer::fitsLine(const CGlyphRecord& g, const CTextLineModel& m) const
{
    const int band = m.refBottom - m.refTop, h = g.Height();
    if (h <= 0)
        return false;
    int limit = int(0.35 * std::min(h, band));
    // A glyph more than twice or less than half the line's average height is refused once it
    // stands over 40 pixels to the right. Dashes, commas and points are exempt, since their height
    // says nothing about the size of the type.
    const double ratio = double(m.averageHeight) / h;
    if ((ratio < 0.5 || ratio > 2.0) && g.rect.left - m.right > 40 && !holds(g.text, "-_,.") &&
        !holds(m.last.text, "-_,."))
        return false;
    // Flat marks have hardly any height to overlap with. For a dash 3 high the limit falls from 1
    // to -1, so it may even lie one pixel outside the band.
    if (holds(m.last.text, "-_,.") || holds(g.text, "-_,."))
        limit -= 2;
    return m.refBottom >= g.rect.top + limit && g.rect.bottom >= m.refTop + limit;
}

// Accepts a glyph that sticks out above the band but still touches its top, and that reaches
// further right than the line so far. One of 20 pixels or more must also stand within twice its
// own width of the line's end.
bool CCharRecognizer::isRaisedMark(const CGlyphRecord& g, const CTextLineModel& m) const
{
    const int band = m.refBottom - m.refTop, h = g.Height();
    // A chord's raised extension may be as tall as the small letter before it (the 7 of "Fm7"): it counts
    // as small when it ends in the band's upper half.
    const bool small = h < 0.75 * band || 2 * g.rect.bottom < m.refTop + m.refBottom;
    return g.rect.right > m.right && g.rect.top < m.refTop && m.refTop <= g.rect.bottom && small &&
           (h < 20 || g.rect.left - m.right < 2 * g.Width());
}

// Gives each glyph in turn to the nearest line it fits, failing that to the nearest line it can be
// a raised mark of, and otherwise opens a new line. The models grow as glyphs join, so the result
// depends on the order of m_glyphs.
void CCharRecognizer::AssignLines()
{
    int nextId = 1;
    for (CGlyphRecord& g : m_glyphs) {
        CTextLineModel* best = nullptr;
        CTextLineModel* fallback = nullptr;
        int bestGap = 1000, fallbackGap = 1000;
        auto overlap = [&g](const CTextLineModel& m) {
            return std::min<int>(int(g.rect.bottom), m.refBottom) - std::max<int>(int(g.rect.top), m.refTop);
        };
        for (CTextLineModel& m : m_models) {
            const int gap = int(g.rect.left) - m.right;
            if (fitsLine(g, m)) {
                if (gap >= bestGap)
                    continue;
                // A nearer line displaces the current choice only if it overlaps the glyph at
                // least half as much. Against an overlap of 20, a nearer line with 10 wins and one
                // with 9 does not.
                if (!best || 2 * overlap(m) >= overlap(*best)) {
                    best = &m;
                    bestGap = gap;
                }
            } else if (isRaisedMark(g, m) && gap < fallbackGap) {
                fallback = &m;
                fallbackGap = gap;
            }
        }
        if (best) {
            best->AddGlyph(g);
        } else if (fallback) {
            fallback->AddRaisedMark(g);
        } else if (g.status >= 1) {
            CTextLineModel model;
            model.InitFromGlyph(nextId++, g);
            g.lineId = model.id;
            m_models.push_back(model);
        }
    }
    // Sorts the lines from top to bottom. The ids keep their order of creation, so from here on
    // they identify a line but say nothing of its place; lineRank carries that.
    std::stable_sort(m_models.begin(), m_models.end(), [](const CTextLineModel& a, const CTextLineModel& b) {
        return a.baseline1.y < b.baseline1.y;
    });
    CGlyphRecordList ordered;
    ordered.reserve(m_glyphs.size());
    int rank = 101;
    for (const CTextLineModel& m : m_models) {
        // Rebuilds the list as one unbroken run per line in the order of m_models, keeping the
        // glyphs' order within a line. A glyph whose lineId matches no model is left out.
        for (CGlyphRecord& g : m_glyphs)
            if (g.lineId == m.id) {
                g.lineRank = rank;
                ordered.push_back(g);
            }
        ++rank;
    }
    m_glyphs = std::move(ordered);
}

// Marks the glyphs of a line without a single letter or digit with status -1. They stay in the
// list, so the runs still match m_models one to one.
void CCharRecognizer::RejectSymbolLines()
{
    for (std::size_t first = 0; first < m_glyphs.size();) {
        std::size_t end = first;
        bool text = false;
        // The call to holds must stay on the left of the ||, because it also advances end. With
        // the operands swapped, the loop would stop advancing after the first letter and never
        // finish.
        while (end < m_glyphs.size() && m_glyphs[end].lineId == m_glyphs[first].lineId)
            text = holds(m_glyphs[end++].text, kLettersAndDigits) || text;
        if (!text)
            for (std::size_t i = first; i < end; ++i)
                m_glyphs[i].status = -1;
        first = end;
    }
}

// Reads the two boxes again as one glyph. On success g takes over the united box and the new text,
// and the caller must erase n; on 0 both are unchanged. Two glyphs of status 2 are not tried.
double CCharRecognizer::tryJoin(CGlyphRecord& g, const CGlyphRecord& n)
{
    if (g.status == 2 && n.status == 2)
        return 0.0;
    CGlyphRecord joined;
    const double score = rereadFromSource(UniteRects(g.rect, n.rect), joined);
    if (score > 0.0) {
        g.rect = UniteRects(g.rect, n.rect);
        g.status = 1;
        g.alternatives.Empty();
        g.text = joined.text;
    }
    return score;
}

double CCharRecognizer::rereadFromSource(const RECT& pageRect, CGlyphRecord& record)
{
    if (!m_source)
        return 0.0;
    // Glyph boxes are in page coordinates, the source image starts at the origin: with m_originX
    // at 200, a left edge of 230 is column 30. A box reaching outside the image is not read and
    // scores 0.
    const RECT r{pageRect.left - m_originX, pageRect.top - m_originY, pageRect.right - m_originX,
                 pageRect.bottom - m_originY};
    if (r.left < 0 || r.top < 0 || r.right > m_source->GetWidth() || r.bottom > m_source->GetHeight())
        return 0.0;
    int counter = 0;
    return ReadGlyph(*m_source, r, record, false, false, counter, int(r.left), int(r.top));
}

// Walks neighbouring glyphs of a line and merges or drops one of a pair. The model index moves
// along with the glyphs, which works because both are in the same line order.
void CCharRecognizer::RejoinSplitGlyphs()
{
    if (m_models.empty())
        return;
    std::size_t modelIndex = 0;
    std::size_t i = 0;
    while (i < m_glyphs.size()) {
        if (m_glyphs[i].lineId != m_models[modelIndex].id) {
            if (++modelIndex >= m_models.size())
                return;
        }
        if (i + 1 >= m_glyphs.size() || m_glyphs[i + 1].lineId != m_glyphs[i].lineId) {
            ++i;
            continue;
        }
        const CTextLineModel& model = m_models[modelIndex];
        CGlyphRecord& g = m_glyphs[i];
        const CGlyphRecord& n = m_glyphs[i + 1];
        const int overlap = int(g.rect.right - n.rect.left), gap = int(n.rect.left - g.rect.right);
        int remove = -1; // 0: g, 1: n
        // A glyph of status 3 swallows a neighbour that it covers by half or more: if it ends at
        // 50 and the neighbour spans 44 to 54, the overlap of 6 exceeds half the width. The next
        // branch is the mirror case.
        if (g.status == 3 && n.rect.left < g.rect.right && overlap >= n.Width() / 2) {
            remove = 1;
        } else if (n.status == 3 && n.rect.left < g.rect.right && overlap >= g.Width() / 2) {
            remove = 0;
        } else {
            bool tried = false;
            // A rejected glyph may be a fragment of its close neighbour, so both are read
            // together, unless the neighbour was read and is at least twice as wide.
            if (g.IsRejected() && gap < 5 && !(n.status >= 1 && n.Width() >= 2 * g.Width())) {
                tried = true;
                if (tryJoin(g, n) > 0.0)
                    remove = 1;
            }
            // Two upright strokes, the second clearly shorter, may be one letter broken apart. A
            // failed try here also skips the next test, which would read the same united box
            // again.
            if (!tried && beginsWith(g.text, "lI") && beginsWith(n.text, "lI*") &&
                n.Height() < 0.7 * g.Height() && gap <= g.Width()) {
                tried = true;
                if (tryJoin(g, n) > 0.0)
                    remove = 1;
            }
            if (!tried && beginsWith(g.text, "lI") && beginsWith(n.text, "lI") && !model.IsCapitalHeight(g) &&
                !model.IsCapitalHeight(n) && gap <= g.Width()) {
                if (tryJoin(g, n) > 0.0)
                    remove = 1;
            }
        }
        if (remove < 0) {
            ++i;
            continue;
        }
        // Erasing shifts the list, so g and n must not be used afterwards. Whichever of the two
        // goes, the survivor stands at i.
        m_glyphs.erase(m_glyphs.begin() + std::ptrdiff_t(i + std::size_t(remove)));
        // The walk goes on after the pair.
        ++i;
    }
}

// Settles a glyph's text from its size and place on the line, which the classifier could not know.
// Dashes and dots come first, as the height tests below would misjudge them.
void CCharRecognizer::resolveGlyph(CTextLineModel& model, CGlyphRecord& g)
{
    model.ResolveDash(g);
    model.ResolveDot(g);
    const int h = g.Height();
    if (g.IsRejected()) {
        // An unread glyph gets a placeholder that records its shape. With an average width of 20,
        // one 10 wide becomes ~ and one 32 wide becomes *; widths in between are told apart by
        // their position on the line.
        const double a = model.averageWidth;
        if (g.Width() <= 0.55 * a)
            g.text = "~";
        else if (g.Width() >= 1.5 * a)
            g.text = "*";
        else if (model.IsBelowBaseline(g))
            g.text = "$";
        else if (model.IsCapitalHeight(g))
            g.text = "^";
        else
            g.text = "@";
        return;
    }
    // A short glyph hanging below the baseline is a comma, whatever letter it resembles. At height
    // 10 with the baseline at 100, its bottom must lie beyond 103.
    if ((holds(g.text, "l9y5") || holds(g.alternatives, "l9y5")) && h <= 0.8 * model.averageHeight &&
        model.BaselineAt(centreInTextWords(g)) + 0.3 * h < g.rect.bottom) {
        g.text = ",";
        return;
    }
    if (h < 0.4 * model.averageHeight && !holds(g.text, "._-',")) {
        g.text = "*";
        return;
    }
    // A letter whose box holds ink of its neighbours is read again over the whole box.
    auto rereadWhenCrowded = [&] {
        if (!m_source)
            return;
        const int ink =
            CountInk(*m_source, g.rect, int(g.rect.left) - m_originX, int(g.rect.top) - m_originY);
        // More ink in the box than the glyph's own pixels means that a neighbour reaches in: with
        // 300 in the box and 290 in the glyph, 297 is above 290 and the box is read again.
        if (0.99 * ink <= g.pixelCount)
            return;
        CGlyphRecord again;
        if (rereadFromSource(g.rect, again) > 0.0)
            g.text = again.text;
    };
    // A single capital is too little for a mean, so highHeight then stands in.
    const double reference =
        model.capitals > 1 ? double(model.capitalSum) / model.capitals : double(model.highHeight);
    // These letters should be tall. With a reference of 31, a height of 21 or less casts doubt on
    // the reading.
    if (holds(g.text, "QWERTYUIOPASDFGHJKLZXCVBNMqtypdfghklb") && h <= std::ceil(2.0 / 3.0 * reference))
        rereadWhenCrowded();
    else if (!holds(g.text, "qypjgf)(") && model.IsBelowBaseline(g))
        rereadWhenCrowded();
    model.ResolveP(g);
    // These letters have the same shape in both cases, so height alone decides.
    if (holds(g.text, "cosuvxzw") && model.IsCapitalHeight(g))
        g.text.MakeUpper();
}

// Corrects letters and digits that look alike, using the rest of the word, and stores the word.
// The steps build on each other: "lO1" first becomes "l01", and the new 0 then lets the l turn
// into a 1.
void CCharRecognizer::commitWord(CGlyphRecord& w)
{
    if (w.IsRejected())
        return;
    const int length = characterCountInTextWords(w.text);
    // A 1 beside an O makes it a digit too (bar 10 is read "1O"); the l and I below stay apart from 1.
    if (length > 1 && holds(w.text, "O") && holds(w.text, "1234567890"))
        w.text.Replace('O', '0');
    // Among digits alone a small o is a zero too (bar 10 read "1o").
    if (length > 1 && holds(w.text, "1234567890") &&
        w.text.str().find_first_not_of("0123456789o") == std::string::npos)
        w.text.Replace('o', '0');
    if (length >= 2 && holds(w.text, "234567890")) {
        if (holds(w.text, "l"))
            w.text.Replace('l', '1');
        if (holds(w.text, "I"))
            w.text.Replace('I', '1');
    }
    // An l with no other small letter beside it is taken for a capital I, as in "lV" for "IV". A
    // double l is left alone.
    if (length > 1 && holds(w.text, "l") && !holds(w.text, "qwertyuiopkjhgfdsazxcvbnm") &&
        w.text.Find("ll") < 0)
        w.text.Replace('l', 'I');
    // A word made up of placeholders, points or commas alone is dropped.
    if (holds(w.text, kLettersAndDigits) || holds(w.text, "%&?!/=();:-_"))
        m_words.push_back(w);
}

// Runs through the glyphs with one open word w, which takes up glyphs until a gap or a new line
// closes it. The model must always be that of the current line, since heights and gaps are
// measured against it.
void CCharRecognizer::AssembleWords()
{
    if (m_glyphs.empty() || m_models.empty())
        return;
    CTextLineModel* model = modelOf(m_glyphs.front().lineId);
    if (!model)
        return;
    resolveGlyph(*model, m_glyphs.front());
    CGlyphRecord w = m_glyphs.front();
    for (std::size_t i = 1; i < m_glyphs.size(); ++i) {
        CGlyphRecord& g = m_glyphs[i];
        if (g.IsRejected()) {
            if (holds(g.alternatives, "l19y5") && g.rect.right > w.rect.right &&
                g.Height() <= 0.8 * model->averageHeight &&
                model->BaselineAt(centreInTextWords(g)) + 0.3 * g.Height() < g.rect.bottom &&
                g.lineId == w.lineId) {
                // A comma the classifier doubted.
                w.text += ",";
                // Moving the right edge also keeps the code below from appending this glyph a
                // second time.
                w.rect.right = g.rect.right;
                w.rect.top = std::min(w.rect.top, g.rect.top);
            } else if (g.Height() < 0.45 * w.Height()) {
                continue;
            }
        }
        if (g.lineId != w.lineId) {
            commitWord(w);
            model = modelOf(g.lineId);
            if (!model)
                return;
            resolveGlyph(*model, g);
            w = g;
            continue;
        }
        resolveGlyph(*model, g);
        int gap = std::max<int>(int(g.rect.left - w.rect.right), 0);
        // The top of an f leans over the next letter and makes the gap look narrower, so a fifth
        // of the average width is added.
        if (w.text.GetLength() > 0 && w.text[w.text.GetLength() - 1] == 'f')
            gap += model->averageWidth / 5;
        // Two gap sizes need a gap of each: one gap alone (the 6 pixels inside bar 21) is no word's end.
        const double low = model->smallGap, high = model->largeGap;
        // Gap sizes of 7 and 10 count as distinct, 37 and 40 do not, because there the difference
        // is below a tenth of the larger.
        const bool distinct = model->smallGaps > 0 && model->largeGaps > 0 && high - low >= 3.0 &&
                              high - low >= (high <= 10 ? 0.25 * high : 0.1 * high);
        const CString& t = w.text;
        const char lastChar = t.GetLength() > 0 ? t[t.GetLength() - 1] : '\0';
        const int firstF = t.Find('f');
        // Letters of one word never stand a letter's height apart, whatever the line's gaps.
        const bool apart = model->averageHeight > 0 && gap > model->averageHeight;
        // In a line with distinct gaps, the gap must be clearly nearer the large size. With sizes
        // 4 and 12 a gap of 10 ends the word (2 < 3), a gap of 9 does not (3 < 2 fails). A dash or
        // underscore on either side ends it from 6 pixels on.
        if (apart || (distinct && gap >= 6 &&
                      (beginsWith(g.text, "-_") || lastChar == '-' || lastChar == '_' || gap > high ||
                       std::abs(high - gap) < std::abs(gap - low) - 3 ||
                       (firstF >= 0 && firstF == t.GetLength() - 1 && gap > 0.7 * high)))) {
            commitWord(w);
            w = g;
            continue;
        }
        // A glyph ending inside the word's box is passed over, and its text is not added.
        if (g.rect.right > w.rect.right) {
            w.rect.right = g.rect.right;
            w.rect.top = std::min(w.rect.top, g.rect.top);
            w.rect.bottom = std::max(w.rect.bottom, g.rect.bottom);
            w.text += g.text;
            w.alternatives += g.alternatives;
            w.status = std::max(w.status, g.status);
            w.italicVotes += g.italicVotes;
        }
    }
    commitWord(w);
}

void CCharRecognizer::GroupLines()
{
    // Sorting by rank puts the words of a line side by side, which the loop below relies on to
    // start a new line wherever the id changes.
    std::stable_sort(m_words.begin(), m_words.end(), [](const CGlyphRecord& a, const CGlyphRecord& b) {
        return a.lineRank != b.lineRank ? a.lineRank < b.lineRank : a.rect.left < b.rect.left;
    });
    int id = -1;
    for (const CGlyphRecord& word : m_words) {
        if (m_lines.empty() || word.lineId != id) {
            m_lines.push_back(CTextLine{{}, word.rect});
            id = word.lineId;
        }
        m_lines.back().words.push_back(word);
    }
}
