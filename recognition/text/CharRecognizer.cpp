/*
 * Reads one component at a time into character records. AddComponent and AddDigitComponent clear
 * the candidate list, run a reader that fills it, and have fileCandidates move the outcome into
 * the glyph list. Both readers start with settleGlyph, which attaches the glyph to the shared
 * picture; only then can the measure be computed and the shape classified. ReadGlyph and
 * SplitGlyph call each other for doubted glyphs, passing along a counter of characters read, which
 * together with the score decides whether the reading stands.
 */
#include "recognition/text/CharRecognizer.h"

#include "recognition/classify/ClassifierModels.h"
#include "recognition/classify/DigitClassifier.h"
#include "recognition/text/Image.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

constexpr int kTallestGlyph = 350;

bool holdsAny(const CString& text, const char* set)
{
    return text.FindOneOf(set) >= 0;
}

// The low score of thin signs pulls down the average of a split, so a component cut into such
// signs tends to fail IsConfident.
double scoreOf(const CString& text)
{
    return holdsAny(text, ".-=_/") ? 0.25 : 1.0;
}

} // namespace

// A lone "s" is too short for the punctuation table and stays a letter; an "s" pair without an
// entry comes back unchanged, and a lone "_" gives an empty text.
CString MapClassLabel(const CString& label)
{
    if (label.GetLength() >= 1 && label[0] == '_')
        return label.Mid(1);
    if (label.GetLength() >= 2 && label[0] == 's') {
        static constexpr const char* kPunctuation[][2] = {
            {"a", "'"}, {"m", "-"}, {"e", "!"}, {"h", "#"}, {"n", "&"}, {"l", "("}, {"r", ")"}, {"c", ","},
            {"d", "."}, {"j", ";"}, {"t", "="}, {"q", "?"}, {"f", "%"}, {"i", ":"}, {"s", "/"},
        };
        for (const auto& entry : kPunctuation)
            if (label[1] == entry[0][0])
                return entry[1];
    }
    return label;
}

CCharRecognizer::CCharRecognizer() = default;

void CCharRecognizer::SetSource(const CImage* image, int originX, int originY)
{
    // Only the pointer is kept, so the image must outlive the readings that follow.
    m_source = image;
    m_originX = originX;
    m_originY = originY;
}

double CCharRecognizer::AddComponent(const CImage& image, const RECT& rect, CGlyphRecord& record, bool retry)
{
    m_candidates.clear();
    // Offset 0 stands for the two dots themselves, which are not read; a positive offset, tested
    // further down, stands for the letter beneath them.
    if (record.dotPairOffset == 0)
        return -1.0;
    // The vote is the reading's: a glyph that never reaches the italic test carries none.
    record.italicVotes = 0;
    int count = 0;
    const double score = ReadGlyph(image, rect, record, retry, true, count, 0, 0);
    // The reading may have left a narrowed box in the record. The component's full box is put back
    // before the umlaut candidate is copied from it.
    record.rect = rect;
    if (record.dotPairOffset > 0) {
        static constexpr const char* kUmlauts[][2] = {{"a", "ä"}, {"A", "Ä"}, {"u", "ü"},
                                                      {"U", "Ü"}, {"o", "ö"}, {"O", "Ö"}};
        for (const auto& entry : kUmlauts)
            if (record.text.GetLength() > 0 && record.text[0] == entry[0][0]) {
                record.text = CString(entry[1]) + record.text.Mid(1);
                break;
            }
        // The letter and its dots are filed as one record, in place of whatever the reading
        // collected.
        m_candidates.assign(1, record);
    }
    fileCandidates(IsConfident(count, score), record);
    return score;
}

double CCharRecognizer::AddDigitComponent(const CImage& image, const RECT& rect, CGlyphRecord& record, bool)
{
    m_candidates.clear();
    int count = 0;
    const double score = readDigitGlyph(image, rect, record, count, 0, 0);
    record.rect = rect;
    fileCandidates(IsConfident(count, score), record);
    return score;
}

void CCharRecognizer::fileCandidates(bool confident, CGlyphRecord& record)
{
    // The pieces of a doubtful reading are dropped together. The component itself is then filed
    // below with status -1, keeping its text unless that is empty.
    if (!confident) {
        m_candidates.clear();
        record.status = -1;
    }
    const std::size_t n = m_candidates.size();
    if (n == 0) {
        if (record.text.IsEmpty())
            record.text = "*";
        m_candidates.push_back(record);
    }
    // Each candidate is copied, so the shift to page coordinates leaves m_candidates and the
    // caller's record in source coordinates.
    for (CGlyphRecord candidate : m_candidates) {
        candidate.rect.left += m_originX;
        candidate.rect.right += m_originX;
        candidate.rect.top += m_originY;
        candidate.rect.bottom += m_originY;
        // Inserting before the first glyph that starts further right keeps the list ordered; equal
        // left edges stay in order of arrival. With lefts 10 and 20 filed, another 10 goes between
        // them.
        const auto at = std::find_if(m_glyphs.begin(), m_glyphs.end(), [&](const CGlyphRecord& g) {
            return g.rect.left > candidate.rect.left;
        });
        m_glyphs.insert(at, candidate);
    }
    // Several characters were filed, so the caller's single record can no longer name one.
    if (n > 1)
        record.text = "*";
}

void CCharRecognizer::attach(const CImage& image, RECT& rect, int x0, int& y0)
{
    m_picture.AttachAndNormalize(&image, rect, x0, y0);
    // The picture dropped nearly empty rows at the top and bottom.
    const int top = int(rect.top) + (m_picture.GetTop() - y0);
    // With rect.top 100, y0 5 and picture rows 7 to 16 kept, the box becomes 102 to 112 and y0
    // becomes 7. The left and right edges do not change.
    rect.bottom = top + (m_picture.GetBottom() - m_picture.GetTop()) + 1;
    rect.top = top;
    y0 = m_picture.GetTop();
    m_measure.SetPicture(&m_picture);
}

// A returned score ends the reading; nullopt leaves the picture attached and the box narrowed for
// the caller to measure. An unreadable glyph does not advance the counter, so inside a split it
// has no weight, and on its own it fails IsConfident.
std::optional<double> CCharRecognizer::settleGlyph(const CImage& image, RECT& rect, CGlyphRecord& record,
                                                   int& counter, int x0, int& y0, bool digits)
{
    auto unreadable = [&record] {
        record.text = "*";
        record.alternatives.Empty();
        return 0.0;
    };
    const int width = int(rect.right - rect.left);
    if (width < 2 || rect.bottom - rect.top > kTallestGlyph)
        return unreadable();
    attach(image, rect, x0, y0);
    // A box full of ink is no digit.
    if (digits && m_picture.GetInkDensity() == 1.0)
        return unreadable();
    const int height = int(rect.bottom - rect.top);
    if (height < 12) {
        // A passing test pushes its mark as a candidate, which is why the text can be taken from
        // the last one. TestDash reads the attached picture, so attach must come first. Marks that
        // fail both tests go on to the classifier only when 7 to 11 rows high.
        if ((width < 12 && TestDot(rect, image, x0, y0)) || TestDash(rect)) {
            record.text = m_candidates.back().text;
            record.alternatives.Empty();
            ++counter;
            return 0.25;
        }
        if (height <= 6)
            return unreadable();
    }
    return std::nullopt;
}

// Classifies the glyph and, if it is rejected, tries the two remedies in turn: the same box read
// from the source image, then a split. What remains rejected is counted as one unread character.
// With `collect` false the caller wants only the record and the score.
double CCharRecognizer::ReadGlyph(const CImage& image, RECT rect, CGlyphRecord& record, bool retry,
                                  bool collect, int& counter, int x0, int y0)
{
    if (const std::optional<double> settled = settleGlyph(image, rect, record, counter, x0, y0, false))
        return *settled;
    const int width = int(rect.right - rect.left), height = int(rect.bottom - rect.top);
    m_measure.Compute();
    ClassifyShape(rect);
    const int pixels = record.pixelCount;
    record.rect = m_current.rect;
    record.text = m_current.text;
    record.alternatives = m_current.alternatives;
    record.status = m_current.status;
    record.italicVotes = m_current.italicVotes;
    record.pixelCount = pixels;

    if (record.IsRejected()) {
        double reread = 0.0;
        bool reran = false;
        if (collect && counter == 0 && m_source) {
            const int ink = CountInk(*m_source, rect, int(rect.left), int(rect.top));
            // If the source has 200 ink pixels in the box and the component 180, the limit is 190
            // and the box is read again. The reread passes `retry` and `collect` as false, so it
            // can neither split nor start another reread.
            if (0.95 * ink > record.pixelCount) {
                // The box holds ink of other components: read the whole area.
                const CString alternatives = record.alternatives;
                reran = true;
                reread =
                    ReadGlyph(*m_source, rect, record, false, false, counter, int(rect.left), int(rect.top));
                // Status 3 marks a reading taken from the whole area. After a failed reread the
                // first reading's alternatives return, because the split test below needs them.
                if (reread > 0.0)
                    record.status = 3;
                else
                    record.alternatives = alternatives;
                record.pixelCount = pixels;
                // The reread may have counted its glyph already; without this reset the component
                // would count twice.
                counter = 0;
            }
        }
        // Only glyphs of some width are worth cutting: 20 by 30 qualifies, while 20 by 50 is too
        // narrow for its height and 14 columns are too few at any height.
        if (retry && record.IsRejected() && 2 * width >= height && width >= 15) {
            const CString alternatives = counter > 0 ? CString() : record.alternatives;
            // The split overwrites the record with the readings of its pieces, so the whole
            // reading is saved to be restored if the cut proves wrong.
            const CGlyphRecord whole = record;
            const int counted = counter;
            const std::size_t firstPiece = m_candidates.size();
            const double score = SplitGlyph(image, rect, record, counter, x0, y0);
            if (cutThroughALetter(whole, firstPiece)) {
                // The pieces go, and the letter that was only doubted is accepted as one character
                // with full score.
                m_candidates.resize(firstPiece);
                record = whole;
                record.text = MapClassLabel(whole.alternatives);
                record.alternatives.Empty();
                record.status = 1;
                counter = counted + 1;
                if (collect)
                    m_candidates.push_back(record);
                return 1.0;
            }
            if (record.alternatives.IsEmpty())
                record.alternatives = alternatives;
            return score;
        }
        // A lone unread glyph reaches a count of 1, which IsConfident accepts, so it is filed with
        // the classifier's own status and alternatives.
        ++counter;
        if (collect)
            m_candidates.push_back(record);
        return reran ? reread : 0.0;
    }
    ++counter;
    // Status 2 marks a character that is not the first one counted for its component.
    if (counter > 1)
        record.status = 2;
    if (collect)
        m_candidates.push_back(record);
    return scoreOf(record.text);
}

bool CCharRecognizer::cutThroughALetter(const CGlyphRecord& whole, std::size_t firstPiece) const
{
    // Only a letter the tree named, doubted by its class envelope alone (a wide M), is read whole.
    const CString letter = MapClassLabel(whole.alternatives);
    // ClassifyShape sets -2 when the envelope test fails; a label the tree itself starred gets -1
    // and is not restored here.
    if (whole.status != -2 || letter.GetLength() != 1 || !std::isalpha(static_cast<unsigned char>(letter[0])))
        return false;
    // Two touching letters give letters; a piece read as a sign (the left half of an M as "%") is a
    // cut through one.
    return std::any_of(m_candidates.begin() + std::ptrdiff_t(firstPiece), m_candidates.end(),
                       [](const CGlyphRecord& piece) {
                           return piece.status >= 1 && !std::any_of(piece.text.str().begin(), piece.text.str().end(),
                                                                    [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
                       });
}

// Leaves its result in m_current and needs m_measure computed for the attached picture. A rejected
// glyph gets the text "*" and keeps its raw label as alternatives: "_M" outside its envelope gives
// alternatives "_M" and status -2.
void CCharRecognizer::ClassifyShape(const RECT& rect)
{
    int width = 0, height = 0;
    m_measure.Collect(kGlyphFeatureCount, m_features, width, height);
    CString label = ClassifyGlyph(m_root, m_features);
    m_current.rect = rect;
    m_current.italicVotes = 0;
    // This label is accepted before the envelope test and without an italic vote.
    if (label == "ß") {
        m_current.text = label;
        m_current.alternatives.Empty();
        m_current.status = 1;
        return;
    }
    if (label.GetLength() > 0 && label[0] == '*') {
        m_current.status = -1;
    } else {
        const char prefix = label.GetLength() >= 2 ? label[0] : 0;
        const char letter = label.GetLength() >= 2 ? label[1] : label[0];
        if (IsOutsideEnvelope(m_features, prefix, letter)) {
            label = "*" + label;
            m_current.status = -2;
        }
    }
    if (label.GetLength() > 0 && label[0] == '*') {
        m_current.alternatives = label.Mid(1);
        m_current.text = "*";
        return;
    }
    m_current.text = MapClassLabel(label);
    m_current.alternatives.Empty();
    m_current.status = 1;
    m_current.italicVotes = IsItalicGlyph(m_features);
}

// Cuts the box in two and reads both halves with splitting allowed, so a half may be cut again.
// Each piece is narrower than the whole and ReadGlyph cuts nothing under 15 columns, which ends
// the recursion.
double CCharRecognizer::SplitGlyph(const CImage& image, const RECT& rect, CGlyphRecord& record, int& counter,
                                   int x0, int y0)
{
    const int width = int(rect.right - rect.left), height = int(rect.bottom - rect.top);
    // The column must be found before the halves are read, since each reading attaches its own box
    // to the shared picture.
    int cut = FindSplitColumn();
    // A cut that leaves a sliver under 3 columns is moved to the middle.
    if (cut < 3 || width - cut < 3)
        cut = width / 2;
    const std::size_t first = m_candidates.size();
    int nLeft = counter, nRight = counter;
    const double sLeft = ReadGlyph(image, RECT{rect.left, rect.top, rect.left + cut, rect.bottom}, record,
                                   true, true, nLeft, x0, y0);
    const double sRight = ReadGlyph(image, RECT{rect.left + cut, rect.top, rect.right, rect.bottom}, record,
                                    true, true, nRight, x0 + cut, y0);
    counter = nLeft + nRight;
    // The recognized pieces are pieces of one component.
    for (std::size_t i = first; i < m_candidates.size(); ++i)
        if (m_candidates[i].status >= 1)
            m_candidates[i].status = 2;
    // Each side weighs by its area times its character count. For a box 30 wide and 20 high cut at
    // 10, a letter (1.0) on the left and a dash (0.25) on the right give (200 + 100) / 600 = 0.5,
    // just enough for IsConfident.
    const double areaLeft = double(cut) * height * nLeft, areaRight = double(width - cut) * height * nRight;
    // Parts that counted nothing give no score.
    if (areaLeft + areaRight <= 0.0)
        return 0.0;
    return (sLeft * areaLeft + sRight * areaRight) / (areaLeft + areaRight);
}

// Searches outward from the middle, a quarter of the width each way: columns 10 to 30 of 40. Only
// a strictly deeper notch replaces the best, so ties stay nearest the middle, and the right side
// wins at equal distance.
int CCharRecognizer::FindSplitColumn() const
{
    const int w = m_picture.GetRight() - m_picture.GetLeft(), h = m_picture.GetBottom() - m_picture.GetTop();
    // The depth is the longer blank run from the top or the bottom edge; an entirely blank column
    // counts the full height.
    auto notch = [&](int x) {
        int fromTop = 0, fromBottom = 0;
        for (int y = 0; y < h && m_picture.CPictureInterface::GetPixel(x, y) == 0; ++y)
            ++fromTop;
        for (int y = h - 1; y >= 0 && m_picture.CPictureInterface::GetPixel(x, y) == 0; --y)
            ++fromBottom;
        return std::max(fromTop, fromBottom);
    };
    const int middle = w / 2;
    int best = middle, deepest = notch(middle);
    for (int d = 1; d <= int(0.25 * w); ++d)
        for (const int x : {middle + d, middle - d}) {
            const int depth = notch(x);
            if (depth > deepest) {
                deepest = depth;
                best = x;
            }
        }
    return best;
}

bool CCharRecognizer::TestDot(const RECT& rect, const CImage& image, int x0, int y0)
{
    const int width = int(rect.right - rect.left), height = int(rect.bottom - rect.top);
    // The box must be square to within a fifth: 8 to 12 columns for 10 rows.
    if (width < 3 || height < 3 || width < 0.8 * height || width > 1.2 * height)
        return false;
    // The outer ring is left out, as edges are often ragged. A 5 by 5 box has 9 inner pixels and
    // needs 8 of them inked; pixels beyond the image count as blank.
    int ink = 0;
    for (int y = 1; y <= height - 2; ++y)
        for (int x = 1; x <= width - 2; ++x)
            if (x0 + x < image.GetWidth() && y0 + y < image.GetHeight() && image.GetPixel(x0 + x, y0 + y))
                ++ink;
    if (ink < 0.8 * (width - 2) * (height - 2))
        return false;
    CGlyphRecord dot;
    dot.rect = rect;
    dot.text = ".";
    dot.alternatives = ".";
    dot.status = 1;
    m_candidates.push_back(dot);
    return true;
}

bool CCharRecognizer::TestDash(const RECT& rect)
{
    const int width = int(rect.right - rect.left), height = int(rect.bottom - rect.top);
    if (width < 3 || height < 3 || width < 1.5 * height)
        return false;
    const bool normalized = m_picture.IsNormalizedMode();
    // The mode is switched off for the count and put back afterwards, because a glyph that is no
    // dash is measured from the same picture.
    m_picture.SetNormalizedMode(false);
    int ink = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            ink += m_picture.GetPixel(x, y) == 1;
    m_picture.SetNormalizedMode(normalized);
    // Ink is counted over the whole box but compared with its inner area, so a 12 by 4 stroke
    // needs only more than 16 of its 48 pixels.
    if (ink <= 0.8 * (width - 2) * (height - 2))
        return false;
    CGlyphRecord dash;
    dash.rect = rect;
    dash.text = "-";
    dash.alternatives.Empty();
    dash.status = 1;
    m_candidates.push_back(dash);
    return true;
}

bool CCharRecognizer::IsConfident(int count, double score)
{
    // A single character stands even at score 0, two to six need an average of 0.5, and a count of
    // zero with score 0 fails.
    return count == 1 || (count <= 6 && score >= 0.5);
}

// The rectangle gives only the size; x and y place it in the image, and parts outside are clipped.
// Pixel values are summed, so the result is a count only if ink has the value 1.
int CCharRecognizer::CountInk(const CImage& image, const RECT& rect, int x, int y)
{
    const int x1 = std::min<int>(x + int(rect.right - rect.left), image.GetWidth());
    const int y1 = std::min<int>(y + int(rect.bottom - rect.top), image.GetHeight());
    int count = 0;
    for (int row = std::max(y, 0); row < y1; ++row)
        for (int column = std::max(x, 0); column < x1; ++column)
            count += image.GetPixel(column, row);
    return count;
}

// There is no reread and no split here: one box gives one character, so a glyph that gets past
// settleGlyph leaves AddDigitComponent a count of 1.
double CCharRecognizer::readDigitGlyph(const CImage& image, RECT rect, CGlyphRecord& record, int& counter,
                                       int x0, int y0)
{
    if (const std::optional<double> settled = settleGlyph(image, rect, record, counter, x0, y0, true))
        return *settled;
    m_measure.Compute();
    CDigitClassifier digits;
    int best = -1;
    const int accepted = digits.RecognizeDigit(m_measure, rect, &m_candidates, &best);
    record.rect = rect;
    record.text = CDigitClassifier::DigitChar(accepted);
    // When no digit is accepted, the classifier's best guess is kept as the alternative.
    record.alternatives = accepted < 0 ? CDigitClassifier::DigitChar(best) : CString();
    record.status = 1;
    ++counter;
    return scoreOf(record.text);
}

// The pointer refers into m_models, so it must not be held across anything that grows or reorders
// that vector.
const CTextLineModel* CCharRecognizer::FindLineModel(int id) const
{
    for (const CTextLineModel& model : m_models)
        if (model.id == id)
            return &model;
    return nullptr;
}

CTextLineModel* CCharRecognizer::modelOf(int id)
{
    // Casting const away is legitimate here because this method is called on a non-const object
    // that owns the models.
    return const_cast<CTextLineModel*>(FindLineModel(id));
}
