/*
 * Turns engraved pages and their JSON truth into labelled glyph samples. MakeSamples walks the
 * case folders and picks the usable images, addPage derives from the staff positions the
 * rectangles where text should stand and the strings each may hold, and addBand crops a rectangle,
 * groups its ink into lines and matches them to those strings. Rectangles are measured in staff
 * spaces from the truth's pixel positions, so an image must have the same geometry as its truth.
 * The counters in m_stats add up over all pages and are not reset between calls.
 */
#include "tools/classifier-trainer/CorpusCrops.h"

#include "images/ImageFiles.h"
#include "images/ImageOps.h"
#include "recognition/text/ComponentGrouper.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>

namespace trainer {

namespace {

// A file that cannot be opened or parsed gives an empty object. Its fields then read as defaults,
// so a broken truth file yields no images in MakeSamples and a zero interline in addPage, which
// ends there.
QJsonObject readJson(const std::string& file)
{
    QFile in(QString::fromStdString(file));
    if (!in.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(in.readAll()).object();
}

// Spaces are dropped because they leave no ink: addBand compares the length of this string with a
// number of components, so "A B" must count as 2.
std::u32string toU32(const QString& text)
{
    std::u32string out;
    for (const char32_t c : text.toUcs4())
        if (c != U' ')
            out.push_back(c);
    return out;
}

// "3/8" gives 0.375 and "2" gives 2, since a missing denominator reads as 1. A zero denominator
// gives 0 instead of a division by zero.
double fraction(const QString& text)
{
    const QStringList parts = text.split('/');
    const double numerator = parts.value(0).toDouble(), denominator = parts.value(1, "1").toDouble();
    return denominator != 0.0 ? numerator / denominator : 0.0;
}

// Hyphens and extender lines between lyric syllables.
bool isDash(const CConnectedComponent& c, double interline)
{
    // With an interline of 20, a mark 12 wide and 5 high is a dash (12 >= 8 and 5 <= 6), while a
    // full stop of 5 by 5 is not and stays a character.
    return c.width >= 1.6 * c.height && c.height <= 0.3 * interline;
}

} // namespace

// The split goes by the folder name alone, so all pages and image variants of a case fall on the
// same side and near-identical glyphs cannot land on both.
bool CCorpusCrops::IsHeldOutCase(const std::string& name)
{
    return name.size() >= 3 && (name.ends_with("003") || name.ends_with("006"));
}

std::vector<Sample> CCorpusCrops::MakeSamples()
{
    std::vector<Sample> samples;
    std::error_code error;
    std::vector<std::filesystem::path> cases;
    // With the error code, a folder that cannot be opened gives an empty range instead of an
    // exception, and so no samples.
    for (const auto& entry : std::filesystem::directory_iterator(m_folder, error))
        if (entry.is_directory() && entry.path().filename().string().starts_with("dev-"))
            cases.push_back(entry.path());
    // Directory order is unspecified; sorting makes the order of the samples repeatable.
    std::sort(cases.begin(), cases.end());
    for (const std::filesystem::path& folder : cases) {
        const bool heldOut = IsHeldOutCase(folder.filename().string());
        // Pages are numbered from 1 without gaps: the first missing truth file ends the case, and
        // pages after the eighth are not looked for.
        for (int page = 1; page <= 8; ++page) {
            const std::filesystem::path truthFile = folder / ("page-" + std::to_string(page) + ".json");
            if (!std::filesystem::exists(truthFile))
                break;
            // The clean images, and degraded ones whose pixels stay where the truth puts them.
            for (const QJsonValue& value : readJson(truthFile.string())["images"].toArray()) {
                const QJsonObject image = value.toObject();
                const QJsonObject degradation = image["degradation"].toObject();
                // The defaults matter here: a degradation that names no rotation or dpi counts as
                // unrotated and 300 dpi, but an image that names no dpi of its own reads 0 and is
                // refused unless it is clean.
                const bool inPlace = image["variant"].toString() == "clean" ||
                                     (degradation["rotation_deg"].toDouble() == 0.0 &&
                                      degradation["dpi"].toInt(300) == 300 && image["dpi"].toInt() == 300);
                const QString file = image["file"].toString();
                if (inPlace && !file.endsWith(".bmp"))
                    addPage(truthFile.string(), (folder / file.toStdString()).string(), heldOut, samples);
            }
        }
    }
    return samples;
}

// Collects all bands of the page from the truth first and cuts them afterwards. Fields absent from
// the truth read as empty and mostly lead to bands without text, which addBand drops.
void CCorpusCrops::addPage(const std::string& truthFile, const std::string& imageFile, bool heldOut,
                           std::vector<Sample>& out)
{
    DWORD format = 0;
    RasterImage* raster = LoadImageFilePage(imageFile.c_str(), 1, false, &format);
    if (!raster)
        return;
    CImage page;
    page.Attach(raster);
    // Counts loaded images, not distinct pages: a clean and a degraded picture of one page count
    // as two, and one whose truth has no interline still counts.
    ++m_stats.pages;
    const QJsonObject truth = readJson(truthFile);
    const double il = truth["interline_px"].toDouble();
    if (il <= 0)
        return;
    auto px = [](double v) { return int(std::lround(v)); };
    std::vector<Band> bands;
    const QJsonArray systems = truth["systems"].toArray();
    for (int s = 0; s < systems.size(); ++s) {
        const QJsonObject system = systems[s].toObject();
        const QJsonArray staves = system["staves"].toArray();
        if (staves.isEmpty())
            continue;
        // Positions of a staff's first and last line. They need a lines_y that is not empty, with
        // the lines listed from top to bottom.
        auto topOf = [&](int i) { return staves[i].toObject()["lines_y"].toArray().first().toDouble(); };
        auto bottomOf = [&](int i) { return staves[i].toObject()["lines_y"].toArray().last().toDouble(); };
        const QJsonArray range = staves[0].toObject()["x_range"].toArray();
        const int x0 = range[0].toInt(), x1 = range[1].toInt();
        const double top = topOf(0);
        if (s == 0 && truth["header"].isObject()) {
            // The composer's descenders reach to about two spaces above the first staff.
            const QJsonObject header = truth["header"].toObject();
            bands.push_back({0,
                             0,
                             page.GetWidth() - 1,
                             px(top - 2 * il),
                             {toU32(header["title"].toString()), toU32(header["composer"].toString())}});
        }
        // The first system has the part names to its left, so its band spans all staves and may
        // hold one line for each. Later systems have a bar number above their left end instead.
        if (system["index"].toInt() == 0) {
            // With an interline of 20 and staves starting at x = 300, the names must end by x =
            // 250. If the margin is too narrow the right edge falls to 0 or below, and addBand
            // drops the band.
            Band names{
                0, px(top - 2 * il), px(x0 - 2.5 * il), px(bottomOf(int(staves.size()) - 1) + 2 * il), {}};
            for (const QJsonValue& staff : truth["staves_per_system"].toArray())
                names.texts.push_back(toU32(staff.toObject()["instrument"].toString()));
            bands.push_back(names);
        } else {
            bands.push_back({px(x0 - 5 * il),
                             px(top - 5 * il),
                             px(x0 + 0.3 * il),
                             px(top - 0.5 * il),
                             {toU32(QString::number(system["first_measure"].toInt()))}});
        }
        for (int i = 0; i < staves.size(); ++i) {
            std::u32string chords;
            std::vector<std::pair<double, std::u32string>> syllables;
            for (const QJsonValue& m : staves[i].toObject()["measures"].toArray()) {
                const QJsonObject measure = m.toObject();
                for (const QJsonValue& chord : measure["chord_symbols"].toArray())
                    chords += toU32(chord.toObject()["text"].toString());
                // Measure number plus onset is the sort key of a syllable: onset "1/2" in measure
                // 5 gives 5.5.
                const double start = double(measure["number"].toInt());
                for (const QJsonValue& e : measure["events"].toArray()) {
                    const QJsonObject event = e.toObject();
                    if (event["lyric"].isObject())
                        syllables.push_back({start + fraction(event["onset"].toString()),
                                             toU32(event["lyric"].toObject()["text"].toString())});
                }
            }
            // Chord names are taken above the top staff only. Starting one space into the staff
            // keeps this band clear of the bar number's, which ends 0.3 spaces in.
            if (i == 0 && !chords.empty())
                bands.push_back({px(x0 + il), px(top - 6 * il), x1, px(top - 0.6 * il), {chords}});
            if (!syllables.empty()) {
                // Events need not be listed in time order, but the string must read from left to
                // right as the ink does. The stable sort keeps syllables with equal keys in the
                // order of the truth.
                std::stable_sort(syllables.begin(), syllables.end(),
                                 [](const auto& a, const auto& b) { return a.first < b.first; });
                std::u32string lyrics;
                for (const auto& syllable : syllables)
                    lyrics += syllable.second;
                // The band stops one space above the next staff, or 8 spaces down if that comes
                // first. With an interline of 20, a staff ending at 500 and the next starting at
                // 620, it runs from 510 to 600, not to 660.
                const double below = i + 1 < staves.size() ? topOf(i + 1) - il : bottomOf(i) + 8 * il;
                bands.push_back({x0,
                                 px(bottomOf(i) + 0.5 * il),
                                 x1,
                                 px(std::min(below, bottomOf(i) + 8 * il)),
                                 {lyrics},
                                 true});
            }
        }
    }
    for (const Band& band : bands)
        addBand(page, band, il, heldOut, out);
}

// Edges are inclusive, hence the + 1 in the crop's size. Clamping squeezes a band that lies wholly
// off the page to zero width or height, and the test below then drops it.
void CCorpusCrops::addBand(const CImage& page, const Band& band, double interline, bool heldOut,
                           std::vector<Sample>& out)
{
    const int left = std::clamp(band.left, 0, page.GetWidth() - 1),
              right = std::clamp(band.right, 0, page.GetWidth() - 1),
              top = std::clamp(band.top, 0, page.GetHeight() - 1),
              bottom = std::clamp(band.bottom, 0, page.GetHeight() - 1);
    if (right <= left || bottom <= top)
        return;
    // Empty strings must go: one would match a line whose components were all dropped as dashes,
    // and count it as paired.
    std::vector<std::u32string> texts;
    for (const std::u32string& text : band.texts)
        if (!text.empty())
            texts.push_back(text);
    if (texts.empty())
        return;
    // Counts the strings expected in the band, before looking for them, so lines that the grouper
    // misses still lower the paired share.
    m_stats.lines += int(texts.size());
    auto* crop = new CImage;
    crop->Attach(CropImage(page.GetRasterImage(), left, top, right - left + 1, bottom - top + 1));
    CComponentGrouper grouper;
    grouper.SetImage(crop);
    grouper.Run();
    for (const auto& line : grouper.GetLines()) {
        std::vector<const CConnectedComponent*> glyphs;
        for (const CConnectedComponent& c : line->GetComponents())
            if (!band.dropDashes || !isDash(c, interline))
                glyphs.push_back(&c);
        // Only the length is compared, not the shapes. Of two names with five letters, the first
        // line found takes the one listed first, so the order of the texts matters. One character
        // without a label rules out the whole string.
        const auto text = std::find_if(texts.begin(), texts.end(), [&](const std::u32string& t) {
            return t.size() == glyphs.size() &&
                   std::all_of(t.begin(), t.end(), [](char32_t c) { return !LabelOfCharacter(c).empty(); });
        });
        if (text == texts.end())
            continue;
        ++m_stats.paired;
        // Component i is taken to be character i, which holds only while the line lists its
        // components from left to right.
        for (size_t i = 0; i < glyphs.size(); ++i) {
            Sample sample;
            sample.label = LabelOfCharacter((*text)[i]);
            sample.character = unsigned((*text)[i]);
            sample.corpus = true;
            sample.heldOut = heldOut;
            if (ComponentFeatures({glyphs[i]}, sample.features)) {
                out.push_back(std::move(sample));
                ++m_stats.glyphs;
            }
        }
        // Each string serves one line only. It is erased after the loop, since the loop still
        // reads it through this iterator.
        texts.erase(text);
    }
}

} // namespace trainer
