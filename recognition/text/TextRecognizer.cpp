/*
 * Reads printed words in two phases. Reading clips and crops the page image, groups its ink into
 * components, classifies each through m_recognizer and builds words; glyph and digit reads take
 * the whole crop as a single component and leave its text in m_digit. Committing offers each
 * finished line to the chord symbols, the word table, the lyrics and last to plain text elements.
 * The chord and table passes set a word's used flag, and the table and text steps skip words that
 * carry it. Staves are chosen through the page result's cursor of slot 0 before elements are
 * added.
 */
#include "recognition/text/TextRecognizer.h"

#include "elements/All8ChunkData.h"
#include "elements/DynamicsChunkData.h"
#include "elements/TempoChunkData.h"
#include "host/ProgressSink.h"
#include "host/settings/PropertiesOwner.h"
#include "images/ImageOps.h"
#include "images/InkMorphology.h"
#include "images/RasterImage.h"
#include "recognition/classify/ClassifierModels.h"
#include "recognition/driver/StaveBlock.h"
#include "recognition/run/RecogPageJob.h"
#include "recognition/run/RecogPageResult.h"
#include "recognition/symbols/PageLocalizer.h"
#include "recognition/text/ChordSymbolParser.h"
#include "recognition/text/ConnectedComponent.h"
#include "recognition/text/LyricLines.h"
#include "recognition/text/TextWordTable.h"
#include "score/records/GuitarChunkData.h"

#include "platform/core/TextCodec.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace {

// Chord symbols show their names only, without their diagrams.
constexpr unsigned kChordNamesOnlySetting = 532;

void invert(CImage& image)
{
    if (RasterImage* raster = image.GetRasterImage())
        InvertImage(raster);
}

int characterCountInTextRecognizer(const CString& text)
{
    return vl::utf8CharacterCount(text.str());
}

// Digits alone: a bar number.
bool isNumber(const CString& text)
{
    return !text.IsEmpty() && text.str().find_first_not_of("0123456789") == std::string::npos;
}

TRect32 toRect32(const RECT& r)
{
    return TRect32{r.left, r.top, r.right, r.bottom};
}

// The page result's cursor of slot 0, put back on leaving.
class CCursorKeeper
{
public:
    explicit CCursorKeeper(CRecogPageResult& result)
        : m_result(result), m_line(result.GetLineIndex(0)), m_stave(result.GetStaveIndex(0))
    {
    }
    ~CCursorKeeper()
    {
        // The system has to be selected before its stave can be. With no saved line, or a line
        // that can no longer be selected, the cursor is reset instead of being left where the
        // guarded block moved it.
        if (m_line < 0 || !m_result.SelectSystem(0, m_line))
            m_result.ResetCursor(0);
        else if (m_stave >= 0)
            m_result.SelectStaveInSystem(0, m_stave);
    }
    // A copy would put the cursor back a second time, at a moment of its own.
    CCursorKeeper(const CCursorKeeper&) = delete;
    CCursorKeeper& operator=(const CCursorKeeper&) = delete;

private:
    CRecogPageResult& m_result;
    int m_line;
    int m_stave;
};

} // namespace

CTextRecognizer::CTextRecognizer(CRecogPageResult* owner)
    : m_owner(owner), m_recognizer(std::make_unique<CCharRecognizer>()),
      m_lyrics(owner ? std::make_unique<CLyricLines>(*owner) : nullptr)
{
}

CTextRecognizer::~CTextRecognizer() = default;

std::shared_ptr<RasterImage> CTextRecognizer::PageRaster(const BITMAPINFOHEADER* header)
{
    // A height below 1 also turns away top-down DIBs, which carry a negative height. The biSize
    // check keeps the offset computed below from landing inside the header.
    if (!header || header->biBitCount != 1 || header->biSize < sizeof(BITMAPINFOHEADER) ||
        header->biWidth < 1 || header->biHeight < 1)
        return nullptr;
    // The pixels follow the header and the two four-byte colour entries of a one-bit DIB, hence
    // the 8.
    const BYTE* bits = reinterpret_cast<const BYTE*>(header) + header->biSize + 8;
    // DIB rows are padded to whole 32-bit words: a width of 33 gives (33 + 31) / 32 = 2 words, so
    // 8 bytes a row.
    const std::size_t stride = std::size_t((header->biWidth + 31) / 32) * 4;
    return std::shared_ptr<RasterImage>(
        CreateImageFromDib(header, nullptr, 0, bits, stride * std::size_t(header->biHeight)), DeleteImage);
}

// From k usable staves come k + 1 bands in page coordinates, or none when no stave is usable. The
// records must run from the top of the page down, since the first and last usable ones border the
// outer bands.
void CTextRecognizer::BuildTextBands(const TStaveBlock& block, int pageWidth, int pageHeight)
{
    m_bands.clear();
    const int n = std::min(block.ValidCount(), kMaxStaves);
    std::vector<const TStaveRecord*> staves;
    // The band edges are read from the first and the last slice, and bottomLine indexes with the
    // line count less one, so a stave without lines at either end cannot be used.
    for (int i = 0; i < n; ++i)
        if (block.records[i].ValidSliceCount() > 0 &&
            TStaveRecord::ValidLineCount(block.records[i].slices[0]) > 0 &&
            TStaveRecord::ValidLineCount(block.records[i].LastSlice()) > 0)
            staves.push_back(&block.records[i]);
    if (staves.empty())
        return;
    auto topLine = [](const TStaveSlice& s) { return s.lineY[0]; };
    auto bottomLine = [](const TStaveSlice& s) { return s.lineY[TStaveRecord::ValidLineCount(s) - 1]; };
    const TStaveRecord& first = *staves.front();
    // On a slanting stave the band reaches down to the lower end of the top line: ends at y 100
    // and 110 give 110, so words above the lower end are still covered.
    m_bands.push_back({0, 0, pageWidth, std::max(topLine(first.slices[0]), topLine(first.LastSlice()))});
    for (std::size_t i = 0; i + 1 < staves.size(); ++i) {
        const TStaveRecord &a = *staves[i], &b = *staves[i + 1];
        // The upper edge takes the higher end of the slanting stave above: bottom lines ending at
        // 200 and 208 start the band at 200.
        m_bands.push_back({std::min(a.slices[0].x, b.slices[0].x),
                           std::min(bottomLine(a.slices[0]), bottomLine(a.LastSlice())),
                           std::max(a.LastSlice().x, b.LastSlice().x), topLine(b.slices[0])});
    }
    const TStaveRecord& last = *staves.back();
    m_bands.push_back(
        {0, std::max(bottomLine(last.slices[0]), bottomLine(last.LastSlice())), pageWidth, pageHeight});
}

void CTextRecognizer::RecognizePageText(TRecogPageJob& job, TStaveBlock& block, IProgressSink* progress)
{
    RecognizePageText(job.imageHeader, block, progress);
}

void CTextRecognizer::RecognizePageText(const BITMAPINFOHEADER* page, const TStaveBlock& block,
                                        IProgressSink* progress)
{
    if (!page || page->biWidth < 1 || page->biHeight < 1)
        return;
    const int width = int(page->biWidth), height = int(page->biHeight);
    BuildTextBands(block, width, height);
    // The box starts inside out and grows to enclose the bands of positive height. When there are
    // none it stays that way, and read turns it down because its right edge is not beyond its left
    // one.
    RECT box{INT_MAX, INT_MAX, 0, 0};
    for (const TComponentBand& band : m_bands)
        if (band.bottom > band.top) {
            box.left = std::min<LONG>(box.left, band.left);
            box.top = std::min<LONG>(box.top, band.top);
            box.right = std::max<LONG>(box.right, band.right);
            box.bottom = std::max<LONG>(box.bottom, band.bottom);
        }
    read(page, box, ERead::Text, progress, true);
}

void CTextRecognizer::RecognizeRect(const BITMAPINFOHEADER* page, int left, int top, int right, int bottom)
{
    RecognizeRect(PageRaster(page).get(), left, top, right, bottom);
}

void CTextRecognizer::RecognizeRect(const RasterImage* page, int left, int top, int right, int bottom)
{
    // read appends the region's own band to m_bands, so bands kept from an earlier read, which lie
    // in other coordinates, have to go first.
    m_bands.clear();
    read(page, RECT{left, top, right, bottom}, ERead::Text, nullptr, false);
}

void CTextRecognizer::RecognizeGlyph(const BITMAPINFOHEADER* page, int left, int top, int right, int bottom)
{
    read(page, RECT{left, top, right, bottom}, ERead::Glyph, nullptr, false);
}

int CTextRecognizer::ReadNumber(const BITMAPINFOHEADER* page, const RECT& rect, int* nearest)
{
    return ReadNumber(PageRaster(page).get(), rect, nearest);
}

int CTextRecognizer::ReadNumber(const RasterImage* page, const RECT& rect, int* nearest)
{
    // Set before reading, so that each failing return leaves a defined value in it.
    if (nearest)
        *nearest = -1;
    if (read(page, rect, ERead::Digit, nullptr, false) < 0)
        return -1;
    const CString& text = m_digit;
    const int value = std::atoi(text.c_str());
    // atoi gives 0 for a real zero and for text that is no number alike. Only a text beginning
    // with '0' counts as zero; an "O" is refused, and then the nearest digit is reported if the
    // alternatives are exactly one digit character.
    if (value == 0 && !(text.GetLength() > 0 && text[0] == '0')) {
        if (nearest && m_digitNearest.GetLength() == 1 && m_digitNearest[0] >= '0' &&
            m_digitNearest[0] <= '9')
            *nearest = m_digitNearest[0] - '0';
        return -1;
    }
    return value;
}

int CTextRecognizer::ReadThickenedNumber(const RasterImage* page, const RECT& rect)
{
    if (!page)
        return -1;
    CImage thickened;
    thickened.Attach(CropImage(page, int(rect.left), int(rect.top), int(rect.right - rect.left),
                               int(rect.bottom - rect.top)));
    // The page keeps its ink as clear bits.
    if (thickened.IsEmpty() || SmoothInk(thickened.GetRasterImage(), 0, 1, 1) < 0)
        return -1;
    // The component count needs the inverted picture, while thickened has to keep its ink as clear
    // bits: ReadNumber inverts its crop itself.
    CImage pieces(thickened.GetRasterImage());
    invert(pieces);
    // The largest piece must hold at least two thirds of the ink. Pieces of 60 and 30 pixels pass,
    // as 180 is not below 180; pieces of 50 and 40 fail, as 150 is. With no ink both counts are 0
    // and the picture goes on to ReadNumber.
    int total = 0, largest = 0;
    for (const CConnectedComponent& c : ExtractConnectedComponents(pieces)) {
        total += c.pixelCount;
        largest = std::max(largest, c.pixelCount);
    }
    // A digit's hairlines rejoin, and at most a dot of its ink stays apart.
    if (3 * largest < 2 * total)
        return -1;
    return ReadNumber(thickened.GetRasterImage(), RECT{0, 0, thickened.GetWidth(), thickened.GetHeight()});
}

int CTextRecognizer::read(const BITMAPINFOHEADER* page, RECT box, ERead how, IProgressSink* progress,
                          bool pageReader)
{
    // Without the text models nothing is read (not even converted); the page goes on.
    if (!vl::GetClassifierModels().HasTextModels() || !page)
        return -1;
    // The temporary shared pointer lives until the end of this full expression, so the raster
    // outlasts the call that reads it.
    return read(PageRaster(page).get(), box, how, progress, pageReader);
}

int CTextRecognizer::read(const RasterImage* page, RECT box, ERead how, IProgressSink* progress,
                          bool pageReader)
{
    if (!vl::GetClassifierModels().HasTextModels() || !page)
        return -1;
    const int pageWidth = GetImageWidth(page), pageHeight = GetImageHeight(page);
    // After clipping, the box's corner is the origin of the crop. The offsets given to SetSource
    // and the shifted bands count from it, so they must be taken from the clipped box and not from
    // the caller's rectangle.
    box.left = std::max<LONG>(box.left, 0);
    box.top = std::max<LONG>(box.top, 0);
    box.right = std::min<LONG>(box.right, pageWidth);
    box.bottom = std::min<LONG>(box.bottom, pageHeight);
    if (box.right <= box.left || box.bottom <= box.top)
        return -1;
    const int w = int(box.right - box.left), h = int(box.bottom - box.top);
    RasterImage* crop = CropImage(page, int(box.left), int(box.top), w, h);
    if (!crop)
        return -1;
    auto image = std::make_unique<CImage>();
    image->Attach(crop);
    invert(*image);
    if (how != ERead::Text) {
        // One glyph: its source is not read again (the record counts no component's pixels).
        m_recognizer->SetSource(nullptr, int(box.left), int(box.top));
        CGlyphRecord record;
        if (how == ERead::Glyph)
            m_recognizer->AddComponent(*image, RECT{0, 0, w, h}, record, false);
        else
            m_recognizer->AddDigitComponent(*image, RECT{0, 0, w, h}, record, false);
        m_digit = record.text;
        m_digitNearest = record.alternatives;
        return 0;
    }
    // The source is made from the crop after its inversion and before image is released to the
    // grouper below; from then on this function no longer holds the crop through image.
    auto source = std::make_unique<CImage>(crop);
    CComponentGrouper grouper;
    std::vector<TComponentBand> bands;
    if (pageReader) {
        // Page coordinates become crop coordinates: a band starting at x 120 in a box starting at
        // 100 starts at 20.
        for (const TComponentBand& band : m_bands)
            bands.push_back({band.left - int(box.left), band.top - int(box.top), band.right - int(box.left),
                             band.bottom - int(box.top)});
    } else {
        // A region is one band covering the whole crop. It is stored in m_bands too, so GetBands
        // then answers in crop coordinates and not in page ones.
        m_bands.push_back({0, 0, w, h});
        bands = m_bands;
    }
    grouper.SetBands(std::move(bands));
    grouper.SetImage(image.release());
    grouper.Run();
    m_recognizer->SetSource(source.get(), int(box.left), int(box.top));
    if (progress)
        progress->BeginStage(int(grouper.GetLines().size()));
    CGlyphRecord record;
    for (const auto& line : grouper.GetLines()) {
        for (const CConnectedComponent& c : line->GetComponents()) {
            // On a page 2000 pixels wide the page reader drops a component of 1000 or more as too
            // wide for a character. Region reads keep such a component, since there the crop
            // itself may be small against the page.
            if ((pageReader && c.width >= pageWidth / 2) || !c.image)
                continue;
            invert(*c.image);
            record.pixelCount = c.pixelCount;
            record.dotPairOffset = c.dotPairOffset;
            m_recognizer->AddComponent(*c.image, RECT{c.x, c.y, c.x + c.width, c.y + c.height}, record, true);
        }
        if (progress)
            progress->Step(1);
    }
    if (progress)
        progress->EndStage();
    // Words can be built only when the components of all lines have been added, and this happens
    // while the source is still set. The source is a local, so the recognizer must let go of it
    // before the return.
    m_recognizer->BuildWords();
    m_recognizer->SetSource(nullptr, 0, 0);
    return 0;
}

void CTextRecognizer::CommitPageText(CPageLocalizer& localizer)
{
    if (!m_owner)
        return;
    for (CTextLine& line : m_recognizer->GetLines())
        CommitLine(line, localizer);
}

bool CTextRecognizer::isChordFrame(const CGlyphRecord& word, CPageLocalizer& localizer) const
{
    TRect32 rect = toRect32(word.rect);
    if (localizer.IsClaimedByGuitarChord(rect))
        return true;
    return localizer.guitars.IsHit(rect);
}

void CTextRecognizer::CommitLine(CTextLine& line, CPageLocalizer& localizer)
{
    if (line.words.empty())
        return;
    const CTextLineModel* model = m_recognizer->FindLineModel(line.words.front().lineId);
    // Without a line model the size is 0 and the reference y is -1; the line is still committed
    // with these values.
    const int size = model ? 2 * model->GetFontHeight() : 0;
    const int referenceY = model ? model->GetReferenceY() : -1;
    // Two majority votes, both strict: a word of four characters needs three italic votes to count
    // as slanted, and two slanted words out of four do not make the line italic. The vote is taken
    // before the chord pass, which may join words.
    int slanted = 0;
    for (const CGlyphRecord& word : line.words)
        slanted += word.italicVotes > characterCountInTextRecognizer(word.text) / 2.0;
    const bool italic = slanted > line.words.size() / 2.0;

    CommitChordLine(line, referenceY, localizer);
    if (CommitTablePhrases(line, referenceY, localizer))
        return;
    // The syllables of a verse go to their notes; the line's other words are texts.
    if (m_lyrics)
        m_lyrics->Commit(line, italic);
    int tallest = 0;
    for (const CGlyphRecord& word : line.words)
        tallest = std::max(tallest, word.Height());
    // With a tallest word of 20 pixels, a gap of more than 40 ends a phrase. Words already used
    // count for the height as well.
    const int gapLimit = 2 * tallest;
    m_owner->SelectStaveBelowY(0, referenceY);
    CString phrase;
    RECT rect{0, 0, 0, 0};
    for (const CGlyphRecord& word : line.words) {
        // A skipped word does not end the phrase. Its width becomes part of the gap between its
        // neighbours, which join only if that whole distance stays within the limit.
        if (word.used || isChordFrame(word, localizer))
            continue;
        if (!phrase.IsEmpty() && word.rect.left - rect.right > gapLimit) {
            flushPhrase(phrase, rect, size, italic, false, localizer);
            phrase.Empty();
            rect = RECT{0, 0, 0, 0};
        }
        CString text = word.text;
        text.Remove('~');
        phrase += text + " ";
        rect = UniteRects(rect, word.rect);
    }
    flushPhrase(phrase, rect, size, italic, true, localizer);
}

void CTextRecognizer::flushPhrase(CString& text, RECT& rect, int size, bool italic, bool lastOfLine,
                                  CPageLocalizer& localizer)
{
    if (text.IsEmpty())
        return;
    text.Trim();
    // The table comes first because words joined here may form an entry the earlier pass did not
    // commit. What it knows never becomes a text element as well.
    if (CommitTableWord(text, rect, localizer))
        return;
    // Other remains are dropped: "12" has no letter, and a lone "C" is kept only as the last
    // phrase of its line.
    const bool word = CLyricLines::HasAsciiLetter(text) && characterCountInTextRecognizer(text) > 1;
    const bool letter = lastOfLine && text.GetLength() == 1 && text[0] >= 'A' && text[0] <= 'H';
    if (word || letter)
        m_owner->AddText(0, int(rect.left), int(rect.bottom), text, size, italic);
}

void CTextRecognizer::CommitChordLine(CTextLine& line, int referenceY, CPageLocalizer& localizer)
{
    // Chord symbols stand only above a system.
    if (!m_owner || !m_owner->SelectFirstStaveBelowY(0, referenceY))
        return;
    // Joining has to precede the vote. "G" and "m" apart are two voters with one chord, and 1 <= 2
    // / 2 refuses the line; joined they are one voter with one chord, and 1 <= 0 does not hold.
    joinChordParts(line);
    // A bar number printed above the stave stands among the chords but is none: it has no vote.
    int chords = 0, voters = 0;
    for (const CGlyphRecord& word : line.words) {
        if (isNumber(word.text))
            continue;
        CGuitarChunkData chord;
        chords += ParseChordSymbol(word.text, chord);
        ++voters;
    }
    // More than half of the voters must be chords: two of two, or two of three. A line of numbers
    // alone has no voters and ends here, since 0 <= 0.
    if (chords <= voters / 2)
        return;
    const IPropertiesOwner* settings = IPropertiesOwner::GetProgramSettings();
    const int flags = !settings || settings->GetSettingBool(kChordNamesOnlySetting) ? 3 : 0;
    for (CGlyphRecord& word : line.words) {
        // Such a word has voted but is not added again. It stays unused, and CommitLine leaves it
        // out of the texts by the same test.
        if (isChordFrame(word, localizer))
            continue;
        CGuitarChunkData chord;
        if (!ParseChordSymbol(word.text, chord))
            continue;
        m_owner->AddGuitarChord(0, int(word.rect.left), int(word.rect.top), int(word.rect.right),
                                int(word.rect.bottom), chord, true, flags);
        word.used = true;
    }
}

void CTextRecognizer::joinChordParts(CTextLine& line)
{
    // A quality or extension set apart from its letter ("G m", a raised 7 read as a word of its own)
    // is no chord alone but makes one with the word before it; the gap between chords is far wider.
    for (std::size_t i = 0; i + 1 < line.words.size();) {
        CGlyphRecord &word = line.words[i], &next = line.words[i + 1];
        CGuitarChunkData chord;
        // For a word 20 pixels high the gap must be below 10; overlapping words have a negative
        // gap and count as near.
        const bool near = next.rect.left - word.rect.right < word.Height() / 2;
        if (near && ParseChordSymbol(word.text, chord) &&
            !ParseChordSymbol(next.text, chord) && ParseChordSymbol(word.text + next.text, chord)) {
            word.text += next.text;
            word.rect = UniteRects(word.rect, next.rect);
            word.italicVotes += next.italicVotes;
            // The index stays in place after a join, so the grown word is tried with its new
            // neighbour: "G", "m", "7" can become "Gm" and then "Gm7". next must not be used after
            // the erase.
            line.words.erase(line.words.begin() + std::ptrdiff_t(i + 1));
        } else {
            ++i;
        }
    }
}

bool CTextRecognizer::CommitTablePhrases(CTextLine& line, int referenceY, CPageLocalizer& localizer)
{
    if (!m_owner)
        return false;
    m_owner->SelectStaveBelowY(0, referenceY);
    std::size_t used = 0;
    const std::size_t count = line.words.size();
    // Longer phrases go first, so that "poco rit." is taken whole before "rit." can match alone.
    for (std::size_t n = 5; n >= 1; --n)
        for (std::size_t w = 0; w < count; ++w) {
            if (line.words[w].used ||
                line.words[w].text.FindOneOf(
                    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789") < 0)
                continue;
            CString phrase;
            RECT rect{0, 0, 0, 0};
            std::size_t joined = 0;
            for (std::size_t i = w; i < count && joined < n && !line.words[i].used; ++i, ++joined) {
                phrase += (joined ? " " : "") + line.words[i].text;
                rect = UniteRects(rect, line.words[i].rect);
            }
            // The run breaks off at a used word or at the line's end; a shorter phrase is left to
            // the rounds with smaller n.
            if (joined == n && CommitTableWord(phrase, rect, localizer)) {
                for (std::size_t i = w; i < w + n; ++i)
                    line.words[i].used = true;
                used += n;
            }
        }
    // Only words used by this pass are counted. A line holding chords therefore gives false even
    // when nothing is left, and the caller's loop then skips the used words.
    return used == count;
}

// True means the table knows the text, even if nothing was added because the spot is already
// claimed. The caller then treats the words as dealt with and does not print them as text.
bool CTextRecognizer::CommitTableWord(const CString& text, const RECT& rect, CPageLocalizer& localizer)
{
    ETextWordType type{};
    std::int32_t kind = 0;
    CString canonical;
    if (!m_owner || !LookupTextWord(text, &type, &kind, canonical))
        return false;
    CRecogPageResult& result = *m_owner;
    const int l = int(rect.left), t = int(rect.top), r = int(rect.right), b = int(rect.bottom);
    const int middle = (t + b) / 2;
    switch (type) {
    case ETextWordType::Jump:
        result.AddJumpMark(0, l, t, r, b, kind);
        break;
    case ETextWordType::Tempo:
        result.AddTempoMark(0, l, t, r, b, kind);
        break;
    case ETextWordType::Trill:
        result.AddTrill(0, l, t, r, b);
        break;
    case ETextWordType::Dynamics: {
        TRect32 query = toRect32(rect);
        if (localizer.IsClaimedByMarks(query))
            break;
        // This mark belongs to the stave nearest its middle, which may differ from the one
        // selected for the line. The keeper restores the line's choice for the words still to
        // come.
        const CCursorKeeper keep(result);
        result.SelectStaveNearestY(0, middle);
        result.AddDynamicMark(0, l, t, r, b, kind);
        break;
    }
    case ETextWordType::TempoChange:
        // The name is empty for table entries without a text of their own.
        if (CAccelerandoChunkData* change = result.AddAccelerando(0, l, t, r, b, kind))
            change->SetUncommonName(canonical);
        break;
    case ETextWordType::Ottava: {
        if (localizer.IsClaimedByOttava(toRect32(rect)))
            break;
        const CCursorKeeper keep(result);
        result.SelectStaveNearestY(0, middle);
        if (CAll8ChunkData* line = result.AddOttavaLine(0, l, t, r, b); line && kind != 0)
            line->SetVariant(kind);
        break;
    }
    case ETextWordType::Crescendo: {
        const CCursorKeeper keep(result);
        result.SelectStaveNearestY(0, middle);
        if (CCrescendoChunkData* word = result.AddCrescendoWord(0, l, t, r, b, kind))
            word->SetUncommonName(canonical);
        break;
    }
    }
    return true;
}
