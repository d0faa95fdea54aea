// Trains the glyph classifiers from rendered fonts and writes the model files of
// resources/data/classifiers. Every sample goes through the program's own path: connected components,
// the inverted component picture, the glyph picture classes and the 183 features. The text faces give
// every label; the music font gives its digits and dynamics letters. With --corpus, text lines cut from
// engraved pages with their truth join the rendered faces.
//
//   velmora-classifier-trainer --out DIR [--tiny] [--seed N] [--corpus DIR]
//                                 train and write the models
//   velmora-classifier-trainer --evaluate DIR [--tiny] [--corpus DIR] [--require PERCENT]
//                                 [--require-corpus PERCENT] [--require-symbols PERCENT]
//                                 [--require-music-font PERCENT]
//                                 read held-out samples with DIR's models; fail below the tree's least
//                                 accuracy on the faces, the corpus crops or the music font's glyphs, or
//                                 the symbol classifiers'
//
// The shipped models are made by one command (one line) from the checkout's folder, with the engraved
// corpus beside it (about 5 minutes in a Debug build):
//
//   build/debug/bin/velmora-classifier-trainer --seed 1 --corpus ../shared/omr
//       --out resources/data/classifiers
//
// The same fonts, options and seed give the same bytes.

#include "recognition/classify/ClassifierModels.h"
#include "recognition/classify/DigitClassifier.h"
#include "recognition/classify/GlyphClassifier.h"
#include "recognition/classify/SVM.h"
#include "recognition/text/ConnectedComponent.h"
#include "tools/classifier-trainer/CorpusCrops.h"
#include "tools/classifier-trainer/GlyphRenderer.h"
#include "tools/classifier-trainer/GraceRegion.h"
#include "tools/classifier-trainer/TrainingSample.h"

#include <libsvm/svm.h>
#include <linear.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

using namespace trainer;

namespace {

constexpr const char* kTextFontDir = "/usr/share/fonts/truetype/";
constexpr const char* kUrwFontDir = "/usr/share/fonts/opentype/urw-base35/";
// The music font's glyphs count as this many faces: it is the only face of time signatures, fingering and
// dynamics.
constexpr int kMusicGlyphsPerLabel = 3;

// The music font the program draws with, wherever the installed version keeps it.
std::string musicFontPath()
{
    // The error_code overload keeps a missing root from throwing: the walk over it is empty and
    // the next root is tried. The first match in the order of the roots wins. With no match the
    // path is empty, and the users of the music font then test IsOpen before they draw.
    std::error_code error;
    for (const char* root : {"/usr/share/lilypond", "/usr/share/fonts", "/usr/local/share"})
        for (auto it = std::filesystem::recursive_directory_iterator(root, error);
             !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error))
            if (it->path().filename() == "emmentaler-20.otf")
                return it->path().string();
    return std::string();
}

// One text face. The italic flag is the truth that the italic test learns from and is scored
// against. A held-out face is drawn too, but the trainers pass over its samples, so the evaluation
// meets letter shapes that no model has learnt.
struct FaceSource
{
    std::string path;
    bool italic;
    bool heldOut;
};

// What one run draws and trains on. The same values have to be in force when models are evaluated,
// because the held-out samples are not stored but drawn again.
struct Config
{
    bool tiny = false;
    unsigned seed = 1;
    // Applied to each character of a label: a label with three characters gets up to 60 samples
    // from one face at 20.
    int perLabel = 20; // samples of each label from each face
    int junkPerFace = 40;
    int symbolSamples = 200; // per class of the two symbol classifiers
    // The penalty of the tree's nodes alone; the digit, italic and symbol machines use the fixed C
    // in trainLinear.
    double svmC = 10.0;
    std::string corpus; // engraved pages with their truth, when given
    std::vector<FaceSource> faces;
};

// The position of a face in the list goes into its random seed and into Sample::face. Putting a
// face in the middle therefore changes the drawings of all faces after it, and with them the model
// bytes; a face added at the end leaves the others' drawings as they were.
Config makeConfig(bool tiny, unsigned seed)
{
    Config c;
    c.tiny = tiny;
    c.seed = seed;
    const std::string dejavu = std::string(kTextFontDir) + "dejavu/",
                      liberation = std::string(kTextFontDir) + "liberation2/";
    if (tiny) {
        c.perLabel = 2;
        c.junkPerFace = 20;
        c.symbolSamples = 12;
        // Two faces to learn from and two held out, an upright and an italic one in each pair, so
        // that both answers of the italic test are trained and scored even in the small run.
        c.faces = {{dejavu + "DejaVuSerif.ttf", false, false},
                   {dejavu + "DejaVuSerif-Italic.ttf", true, false},
                   {liberation + "LiberationSerif-Regular.ttf", false, true},
                   {liberation + "LiberationSerif-Italic.ttf", true, true}};
        return c;
    }
    // Nine faces to learn from and three held out. Liberation Serif is trained on here but held
    // out in the tiny list, so models of one list have to be evaluated with the same list.
    c.faces = {{dejavu + "DejaVuSerif.ttf", false, false},
               {dejavu + "DejaVuSans.ttf", false, false},
               {dejavu + "DejaVuSerif-Italic.ttf", true, false},
               {liberation + "LiberationSerif-Regular.ttf", false, false},
               {liberation + "LiberationSans-Regular.ttf", false, false},
               {liberation + "LiberationSerif-Italic.ttf", true, false},
               {std::string(kUrwFontDir) + "C059-Roman.otf", false, false},
               {std::string(kUrwFontDir) + "C059-Italic.otf", true, false},
               {std::string(kUrwFontDir) + "NimbusSans-Regular.otf", false, false},
               {std::string(kUrwFontDir) + "P052-Roman.otf", false, true},
               {std::string(kUrwFontDir) + "P052-Italic.otf", true, true},
               {std::string(kUrwFontDir) + "NimbusRoman-Regular.otf", false, true}};
    return c;
}

// The features of a whole small picture stretched to the grid, as the symbol classifiers see it.
std::vector<double> symbolFeatures(const CImage& region)
{
    // The whole region is measured, with no search for connected components as the text glyphs
    // have. The width and height that Collect also hands out are not kept.
    CNormalizedPictureInterfaceOld picture;
    picture.AttachImage(&region);
    CGlyphFeatures features;
    features.SetPicture(&picture);
    features.Compute();
    CVector vector(kGlyphFeatureCount);
    int width = 0, height = 0;
    features.Collect(kGlyphFeatureCount, vector, width, height);
    return std::vector<double>(vector.GetData(), vector.GetData() + kGlyphFeatureCount);
}

std::unique_ptr<CImage> renderText(const CFontFace& face, const std::vector<unsigned>& glyphs, int em,
                                   double spacing, std::mt19937& random)
{
    // Room for one em per glyph and one more, plus 8 pixels. One glyph at em 50 gets a canvas of
    // 108 by 100, is drawn from x = 20 at height 65, and so keeps a margin for parts that reach
    // beyond its advance.
    Coverage canvas(em * int(1 + glyphs.size()) + 8, em * 2);
    double x = em * 0.4;
    // Draw answers the advance, which moves the pen on. A spacing below 1 shortens the step, so
    // that the next glyph runs into the one before; addJunk makes its merged pairs this way.
    for (unsigned glyph : glyphs)
        x += face.Draw(canvas, glyph, em, x, em * 1.3) * spacing;
    return Degrade(canvas, randomDegradation(random), random);
}

// Draws all rendered samples. Each public method starts a generator of its own from the configured
// seed, so its result does not depend on which methods ran before it. This lets evaluate draw the
// same held-out samples again that the training set aside. The configuration is held by reference
// and must outlive the maker.
class CSampleMaker
{
public:
    CSampleMaker(const Config& config) : m_config(config), m_random(config.seed), m_music(musicFontPath()) {}

    // Text glyphs of every label from every face, and junk: broken and merged glyphs, noisy blobs and
    // music signs that are not text.
    std::vector<Sample> MakeTreeSamples(bool heldOutOnly)
    {
        std::vector<Sample> samples;
        const std::vector<LabelGlyphs> labels = TreeLabels();
        for (size_t f = 0; f < m_config.faces.size(); ++f) {
            const FaceSource& source = m_config.faces[f];
            CFontFace face(source.path);
            // A font that cannot be opened costs its samples but does not stop the run. Its index
            // stays taken, so the drawings of the other faces remain the same.
            if (!face.IsOpen()) {
                std::fprintf(stderr, "cannot open %s\n", source.path.c_str());
                continue;
            }
            // A stream for each face: with seed 1 the face at index 9 starts from 7928. A face
            // that is skipped, as in a held-out run, draws nothing from the streams of the others.
            std::mt19937 random(m_config.seed * 7919u + unsigned(f));
            if (heldOutOnly && !source.heldOut)
                continue;
            std::uniform_int_distribution<int> size(11, 72);
            for (const LabelGlyphs& label : labels)
                for (unsigned character : label.characters)
                    for (int n = 0; n < m_config.perLabel; ++n) {
                        // Glyph 0 means that the face lacks the character. The label then simply
                        // gets no sample from this face.
                        const unsigned glyph = face.CharGlyph(character);
                        if (!glyph)
                            continue;
                        Sample s{label.label, character, int(f), false, source.italic, source.heldOut, {}};
                        auto image = renderText(face, {glyph}, size(random), 1.0, random);
                        // A drawing whose features cannot be taken is dropped and not drawn again,
                        // so perLabel is an upper limit and not a promise.
                        if (GlyphFeatures(*image, s.features))
                            samples.push_back(std::move(s));
                    }
            // The junk goes on with the same generator after the labels, so a change of perLabel
            // or of the label list also changes this face's junk.
            addJunk(face, int(f), source, random, samples);
        }
        // The held-out run leaves the music font out, because evaluate scores it by itself against
        // a requirement of its own and would otherwise mix it into the result of the faces.
        if (!heldOutOnly) {
            addMusicJunk(samples);
            std::vector<Sample> music = MakeMusicFontSamples();
            samples.insert(samples.end(), std::make_move_iterator(music.begin()),
                           std::make_move_iterator(music.end()));
        }
        return samples;
    }

    // The music font's digits (time signatures, tuplet numbers, fingering, counts of multi-measure
    // rests) and dynamics letters under the text labels they read as, at the sizes those signs are
    // engraved; every fifth is held out.
    std::vector<Sample> MakeMusicFontSamples()
    {
        std::vector<Sample> samples;
        if (!m_music.IsOpen())
            return samples;
        static const char* const digitNames[] = {"zero", "one", "two",   "three", "four",
                                                 "five", "six", "seven", "eight", "nine"};
        std::vector<std::pair<unsigned, unsigned>> glyphs; // character and glyph
        // The digits are looked up by glyph name and the letters below by character. Both are
        // stored with their character, from which the label and the digit class follow.
        for (unsigned digit = 0; digit < std::size(digitNames); ++digit)
            glyphs.push_back({'0' + digit, m_music.NamedGlyph(digitNames[digit])});
        for (const char letter : {'f', 'm', 'p', 'r', 's', 'z'})
            glyphs.push_back({unsigned(letter), m_music.CharGlyph(unsigned(letter))});
        // The seed's factor differs between the methods of this class, to keep their random
        // streams apart.
        std::mt19937 random(m_config.seed * 6007u + 3u);
        std::uniform_int_distribution<int> size(28, 100);
        // A glyph missing from the font is 0 and ends its loop at once. With perLabel 20 each
        // glyph is drawn 60 times, and n = 4, 9, ... 59 are the 12 held out; the tiny run draws 6
        // and holds out one.
        for (const auto& [character, glyph] : glyphs)
            for (int n = 0; glyph && n < kMusicGlyphsPerLabel * m_config.perLabel; ++n) {
                // Face -1 says that the sample comes from no text face. trainItalic goes by this
                // and takes such a sample only when it is a corpus crop, so the shapes of the
                // music font do not count as upright text.
                Sample s{LabelOfCharacter(character), character, -1, false, false, n % 5 == 4, {}};
                if (GlyphFeatures(*renderText(m_music, {glyph}, size(random), 1.0, random), s.features))
                    samples.push_back(std::move(s));
            }
        return samples;
    }

    // Grace notes ('0' none, '1' plain, '2' slashed) or jump signs ('C' coda, 'S' segno, '0' other).
    std::vector<Sample> MakeSymbolSamples(bool graceNotes)
    {
        std::vector<Sample> samples;
        std::mt19937 random(m_config.seed * 104729u + (graceNotes ? 1u : 2u));
        for (int n = 0; n < 3 * m_config.symbolSamples; ++n) {
            // The kinds take turns, and every fifth drawing is held out. As 3 and 5 share no
            // factor, the held-out ones go through all kinds too: n = 4, 9 and 14 are kinds 1, 0
            // and 2. By default this makes up to 600 drawings, 120 of them held out.
            const int kind = n % 3;
            Sample s;
            // The kind is the position of the label in the models' own label string, so the
            // drawing methods below have to number their kinds in that order.
            s.label = std::string(1, (graceNotes ? vl::kGraceNoteLabels : vl::kJumpSignLabels)[kind]);
            s.heldOut = n % 5 == 4;
            auto image = graceNotes ? graceNote(kind, random) : jumpSign(kind, random);
            // No picture means that the grace search refused all attempts or that the music font
            // lacks the sign. The index still moves on, so the other drawings keep their kind and
            // their place in the split.
            if (!image)
                continue;
            s.features = symbolFeatures(*image);
            samples.push_back(std::move(s));
        }
        return samples;
    }

private:
    // Adds samples with an empty label. trainTree gives them to leaves that see too few strangers,
    // and reportTree passes over them, since there is no right reading to compare with.
    void addJunk(const CFontFace& face, int f, const FaceSource& source, std::mt19937& random,
                 std::vector<Sample>& samples)
    {
        const std::string pool = "abcdefghkmnopqrsuwxyzABDEFGHKMNRT23456789";
        std::uniform_int_distribution<int> size(14, 72), pick(0, int(pool.size()) - 1);
        for (int n = 0; n < m_config.junkPerFace; ++n) {
            Sample s{"", 0, f, false, source.italic, source.heldOut, {}};
            const int em = size(random);
            bool ok = false;
            switch (n % 3) {
            case 0: { // a glyph broken by a gap: its largest piece
                auto image =
                    renderText(face, {face.CharGlyph(unsigned(pool[size_t(pick(random))]))}, em, 1.0, random);
                const int h = image->GetHeight(), w = image->GetWidth();
                const bool across = random() % 2;
                // The gap starts in the third after the middle when it runs across, and from a
                // quarter of the width onward when it runs down. A picture 60 high and 60 wide is
                // cut from row 30 to 49 or from column 15 to 34.
                const int at = int(random() % unsigned(across ? h / 3 : w / 3)) + (across ? h / 2 : w / 4);
                // The gap is 1 + em / 12 pixels thick, 4 pixels at em 36, so that it grows with
                // the strokes. The limits to the last row and column keep a thick gap inside the
                // picture.
                for (int i = 0; i < (across ? w : h); ++i)
                    for (int g = 0; g < 1 + em / 12; ++g) {
                        const int x = across ? i : std::min(w - 1, at + g),
                                  y = across ? std::min(h - 1, at + g) : i;
                        image->SetPixel(x, y, 0);
                    }
                ok = GlyphFeatures(*image, s.features, true);
                break;
            }
            case 1: { // two glyphs run together
                // The two picks stand in a braced list, which C++ evaluates from left to right. As
                // plain function arguments their order would be open, and the same seed could give
                // another pair.
                auto image = renderText(face,
                                        {face.CharGlyph(unsigned(pool[size_t(pick(random))])),
                                         face.CharGlyph(unsigned(pool[size_t(pick(random))]))},
                                        em, 0.8, random);
                ok = GlyphFeatures(*image, s.features);
                break;
            }
            default: { // a blob of noise
                Coverage canvas(em, em);
                std::uniform_real_distribution<double> unit(0.0, 1.0);
                // Each half axis is 0.15 to 0.45 em, so at em 40 between 6 and 18 pixels. The blob
                // stays inside the canvas and can be flat, tall or round.
                const double rx = em * (0.15 + 0.3 * unit(random)), ry = em * (0.15 + 0.3 * unit(random));
                for (int y = 0; y < em; ++y)
                    for (int x = 0; x < em; ++x) {
                        const double dx = (x - em / 2.0) / rx, dy = (y - em / 2.0) / ry;
                        // About seven in ten pixels inside the ellipse are inked. The order of the
                        // test matters for the random stream: a number is drawn only for pixels
                        // inside the ellipse.
                        canvas.at(x, y) = dx * dx + dy * dy < 1.0 && unit(random) < 0.7 ? 1.0f : 0.0f;
                    }
                Degradation d = randomDegradation(random);
                // A fixed share of stray pixels replaces the drawn one, so that every blob is
                // rough whatever the random degradation chose.
                d.saltAndPepper = 0.05;
                ok = GlyphFeatures(*Degrade(canvas, d, random), s.features);
                break;
            }
            }
            if (ok)
                samples.push_back(std::move(s));
        }
    }

    void addMusicJunk(std::vector<Sample>& samples)
    {
        if (!m_music.IsOpen())
            return;
        // The names are taken in turn, so each sign gets an equal share of the junk as far as the
        // font has it and its features can be taken.
        static const char* const names[] = {"clefs.G",      "clefs.F",        "clefs.C",     "rests.2",
                                            "rests.3",      "rests.4",        "timesig.C44", "noteheads.s0",
                                            "noteheads.s2", "scripts.fermata"};
        std::mt19937 random(m_config.seed * 31u + 5u);
        std::uniform_int_distribution<int> size(40, 90);
        for (int n = 0; n < m_config.junkPerFace; ++n) {
            const unsigned glyph = m_music.NamedGlyph(names[size_t(n) % std::size(names)]);
            if (!glyph)
                continue;
            Sample s;
            if (GlyphFeatures(*renderText(m_music, {glyph}, size(random), 1.0, random), s.features))
                samples.push_back(std::move(s));
        }
        // The sharp reads as the number sign and the flat as b.
        for (const auto& [name, label] :
             {std::pair{"accidentals.sharp", "sh"}, std::pair{"accidentals.flat", "b"}})
            for (int n = 0; n < m_config.perLabel * 2; ++n) {
                const unsigned glyph = m_music.NamedGlyph(name);
                Sample s;
                s.label = label;
                if (glyph &&
                    GlyphFeatures(*renderText(m_music, {glyph}, size(random), 1.0, random), s.features))
                    samples.push_back(std::move(s));
            }
    }

    // A small note on a stave: plain or slashed grace note, or (kind 0) an accidental, another sign or a
    // full-size note; cut as the page's grace search cuts the area left of a note group. A drawing the
    // search would refuse is drawn again: the classifier never sees it.
    std::unique_ptr<CImage> graceNote(int kind, std::mt19937& random)
    {
        // Each attempt takes new values from the same stream, so a refused drawing is followed by
        // a different one. After eight the sample is given up, which keeps the loop finite.
        for (int attempt = 0; attempt < 8; ++attempt)
            if (auto region = graceNoteOnce(kind, random))
                return region;
        return nullptr;
    }

    std::unique_ptr<CImage> graceNoteOnce(int kind, std::mt19937& random)
    {
        // All measures below are multiples of the staff space. At a space of 16 the canvas is 128
        // by 192 and the stave's top line lies at 64.
        std::uniform_real_distribution<double> spaceRange(10.0, 24.0), unit(0.0, 1.0);
        const double sp = spaceRange(random);
        Coverage canvas(int(8 * sp), int(12 * sp));
        const double staffTop = 4 * sp, line = std::max(1.0, 0.12 * sp);
        // Nine places in steps of half a space, from the top line to the bottom line. At a space
        // of 16 these are 64, 72, ... 128.
        const double headY = staffTop + 0.5 * sp * double(random() % 9);
        const double scale = kind == 0 ? 1.0 : 0.65;
        // The music font's em is four staff spaces. At a space of 16 a full-size note is drawn at
        // em 64 and a grace note at 42.
        const int em = int(std::lround(4 * sp * scale));
        // The note gets a canvas of its own, so that its extent can be measured before the staff
        // lines, which run over the full width, are laid over it.
        Coverage note(canvas.width, canvas.height);
        const double x = 3 * sp;
        // Three of four drawings without a grace note show another sign. The fourth is a full-size
        // note, which differs from a grace note in its size and teaches that a small head is
        // needed.
        if (kind == 0 && random() % 4 != 0) {
            // The accidentals first: their stroke with a bowl at its foot is what the search most often
            // hands over.
            static const char* const others[] = {
                "accidentals.flat", "accidentals.flat",    "accidentals.natural", "accidentals.natural",
                "accidentals.sharp", "accidentals.sharp",  "rests.2",             "rests.3",
                "noteheads.s1",     "dots.dot",            "clefs.F",             "accidentals.flatflat"};
            m_music.Draw(note, m_music.NamedGlyph(others[random() % std::size(others)]), int(4 * sp), x,
                         headY);
        } else {
            const int advance = m_music.Draw(note, m_music.NamedGlyph("noteheads.s2"), em, x, headY);
            // The stem stands at the right edge of the head and rises 3.5 spaces, shrunk with the
            // note: 56 pixels for a full-size note at a space of 16, about 36 for a grace note.
            const double stemRight = x + advance, stemTop = headY - 3.5 * sp * scale,
                         stem = std::max(1.0, 0.1 * sp);
            DrawRule(note, stemRight - stem, stemTop, stemRight, headY - 0.1 * sp);
            // Every grace note has its flag, and a full-size note has one in about half the cases,
            // so that a flag alone does not speak for a grace note.
            if (kind != 0 || random() % 2)
                m_music.Draw(note, m_music.NamedGlyph("flags.u3"), em, stemRight - stem, stemTop);
            // The stroke is the one difference between kinds 1 and 2; everything else is drawn by
            // the same steps.
            if (kind == 2)
                m_music.Draw(note, m_music.NamedGlyph("flags.ugrace"), em, stemRight - stem, stemTop);
        }
        // The extent of the ink, found where the coverage is above 0.3, so that faint edge pixels
        // do not widen it. No left edge is kept, because the search area below is measured from
        // the right.
        int top = canvas.height, right = -1, bottom = -1;
        for (int y = 0; y < note.height; ++y)
            for (int xx = 0; xx < note.width; ++xx)
                if (note.get(xx, y) > 0.3f) {
                    right = std::max(right, xx);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        // Nothing was drawn, for instance because the font lacks the sign. The caller counts this
        // as a refused attempt.
        if (right < 0)
            return nullptr;
        for (int i = 0; i < 5; ++i)
            DrawRule(canvas, 0, staffTop + i * sp, canvas.width, staffTop + i * sp + line);
        // The larger coverage wins. Adding the two would count ink twice where the note crosses a
        // staff line.
        for (size_t i = 0; i < canvas.values.size(); ++i)
            canvas.values[i] = std::max(canvas.values[i], note.values[i]);
        auto image = Degrade(canvas, randomDegradation(random), random);
        // The search's area: from 1.5 hollow-head widths left of the next group's left edge to 5 pixels
        // before it, over the stave; the hollow width between the seeded 1.125 spaces and an engraved
        // head's 1.4.
        const int space = int(std::lround(sp)), hollow = int(sp * (1.125 + 0.275 * unit(random)));
        // The next note group is only imagined: its left edge lies 5 pixels to the right of the
        // ink or up to 0.4 spaces further. With the ink ending at 80, an edge at 85 and a hollow
        // width of 20, the area runs from x = 55 to 80.
        const int groupLeft = right + 5 + int(0.4 * sp * unit(random));
        // The area takes in the whole stave, and more where the note reaches above or below it, so
        // that a high stem or a low head is not cut off.
        const GraceSearchArea area{groupLeft - int(std::lround(1.5 * hollow)),
                                   std::min(top, int(staffTop)), groupLeft - 5,
                                   std::max(bottom + 1, int(staffTop + 4 * sp + line))};
        return CutGraceRegion(*image, area, space, hollow);
    }

    std::unique_ptr<CImage> jumpSign(int kind, std::mt19937& random)
    {
        // Signs that can stand where a jump sign is looked for. timesig.C44 is listed twice and so
        // comes up in 2 of 13 drawings.
        static const char* const others[] = {
            "timesig.C44",       "timesig.C44",  "clefs.G",        "clefs.F", "clefs.C",
            "rests.2",           "rests.3",      "rests.4",        "four",    "three",
            "accidentals.sharp", "noteheads.s0", "scripts.fermata"};
        const char* name = kind == 0   ? "scripts.coda"
                           : kind == 1 ? "scripts.segno"
                                       : others[random() % std::size(others)];
        std::uniform_int_distribution<int> size(40, 90);
        const unsigned glyph = m_music.NamedGlyph(name);
        if (!glyph)
            return nullptr;
        // A jump sign is drawn without a stave and cut to its ink, unlike a grace note, which
        // keeps what the search area holds around it.
        auto image = renderText(m_music, {glyph}, size(random), 1.0, random);
        return CropToInk(*image);
    }

    const Config& m_config;
    std::mt19937 m_random;
    CFontFace m_music;
};

// Swallows the progress text of libsvm and liblinear, which would otherwise run into the printed
// results.
void quiet(const char*) {}

// The largest value of each feature: the feature range table of the tree's model.
int featureRange(int f)
{
    static const int cells[4] = {64, 64, 91, 91};
    // Feature 0 has 99, features 1 to 68 repeat 64, 64, 91, 91, then come 100 up to 116, 2048 for
    // 117 and 118, and 64 for the rest. Feature 3 thus gets 91 and feature 5 gets 64. trainNode
    // divides by these values, so none may be zero.
    return f == 0 ? 99 : f <= 68 ? cells[(f - 1) % 4] : f <= 116 ? 100 : f <= 118 ? 2048 : 64;
}

// Trains one node: the first class against the second. An empty class gives a node that always
// answers the other class.
//
// The machine learns on features divided by their ranges, so that the run totals (up to 2048) do not
// outweigh the cell means (up to 64). The node keeps raw features in its dot products: each support
// vector is stored multiplied by the square of the scales, which gives the same decisions.
void trainNode(const std::vector<const Sample*>& first, const std::vector<const Sample*>& second, int label0,
               int label1, double c, vl::TSvmNodeModel& out)
{
    out.labels[0] = label0;
    out.labels[1] = label1;
    // The decision is the dot product minus rho, and a positive result means the first label. With
    // a coefficient of 0 only -rho is left: rho = 1 gives -1 and the second label, rho = -1 gives
    // 1 and the first. One vector is still stored, all zeros if both classes are empty.
    if (first.empty() || second.empty()) {
        const auto& some = first.empty() ? second : first;
        out.sizes[0] = first.empty() ? 0 : 1;
        out.sizes[1] = first.empty() ? 1 : 0;
        out.supportVectors.assign(kGlyphFeatureCount, 0.0);
        if (!some.empty())
            out.supportVectors = some[0]->features;
        out.coefficients = {0.0};
        out.rho = first.empty() ? 1.0 : -1.0;
        out.Fold();
        return;
    }
    const int l = int(first.size() + second.size());
    std::vector<double> y(static_cast<size_t>(l));
    std::vector<std::vector<svm_node>> nodes(static_cast<size_t>(l));
    std::vector<svm_node*> x(static_cast<size_t>(l));
    // The first class goes in first, because libsvm numbers classes by first appearance, apart
    // from swapping the pair -1, +1. The sizes, the signs of the coefficients and rho copied below
    // all count on label0 being libsvm's class 0.
    for (int i = 0; i < l; ++i) {
        const Sample* s = i < int(first.size()) ? first[size_t(i)] : second[size_t(i) - first.size()];
        y[size_t(i)] = i < int(first.size()) ? label0 : label1;
        // libsvm reads sparse rows: indices start at 1, zeros may be left out and an index of -1
        // ends the row. The row's address is taken after its last push_back, since a growing
        // vector moves its data.
        for (int f = 0; f < kGlyphFeatureCount; ++f)
            if (s->features[size_t(f)] != 0.0)
                nodes[size_t(i)].push_back({f + 1, s->features[size_t(f)] / featureRange(f)});
        nodes[size_t(i)].push_back({-1, 0.0});
        x[size_t(i)] = nodes[size_t(i)].data();
    }
    svm_problem problem{l, y.data(), x.data()};
    svm_parameter param{};
    param.svm_type = C_SVC;
    // The kernel has to be linear, because a node is evaluated as a single weight vector, as
    // routeToLeaf does.
    param.kernel_type = LINEAR;
    // On features scaled to 0..1, C = 10 gave the best held-out faces of 0.1, 1, 3 and 10; the
    // coefficients stay within +-C.
    param.C = c;
    param.eps = 1e-3;
    param.cache_size = 200;
    param.shrinking = 1;
    // The model refers to the rows of the problem and does not copy them, so nodes must live until
    // the model is destroyed at the end.
    svm_model* model = svm_train(&problem, &param);
    int labels[2]{};
    svm_get_labels(model, labels);
    if (labels[0] != label0)
        std::fprintf(stderr, "unexpected label order\n");
    const int count = svm_get_nr_sv(model);
    std::vector<int> indices(static_cast<size_t>(count));
    svm_get_sv_indices(model, indices.data());
    out.sizes[0] = model->nSV[0];
    out.sizes[1] = model->nSV[1];
    out.supportVectors.clear();
    out.coefficients.clear();
    for (int k = 0; k < count; ++k) {
        // libsvm counts the training rows from 1. With 30 samples in the first class, index 31
        // becomes 30 and stands for second[0].
        const int i = indices[size_t(k)] - 1;
        const Sample* s = i < int(first.size()) ? first[size_t(i)] : second[size_t(i) - first.size()];
        // Example with range 64, sample value 32 and input 16: the machine learnt with 0.5 * 0.25
        // = 0.125. Stored is 32 / 4096 = 0.0078125, and times the raw 16 this gives 0.125 again.
        for (int f = 0; f < kGlyphFeatureCount; ++f)
            out.supportVectors.push_back(s->features[size_t(f)] /
                                         (double(featureRange(f)) * featureRange(f)));
        out.coefficients.push_back(model->sv_coef[0][k]);
    }
    // libsvm subtracts rho from the sum, the same rule as in the node, so it is copied without a
    // change of sign. Fold comes last, when vectors, coefficients and rho are all in place.
    out.rho = model->rho[0];
    out.Fold();
    svm_free_and_destroy_model(&model);
}

// Collects the labels that can still be reached below a node. A leaf tests one label against "*",
// which may stand on either side, so the other side is taken. The set keeps a label found under
// both children once and gives a fixed order, on which the order of the training rows depends.
std::set<std::string> leafLabels(int node)
{
    const vl::TSvmNodeInfo& info = vl::kSvmNodes[node];
    if (info.leaf)
        return {std::strcmp(info.sideOne, "*") ? info.sideOne : info.sideTwo};
    std::set<std::string> all = leafLabels(vl::SvmChildIndex(node, 1));
    for (const std::string& l : leafLabels(vl::SvmChildIndex(node, 2)))
        all.insert(l);
    return all;
}

// Walks a sample from the root to a leaf with the weights just trained. It may be called only when
// all inner nodes are trained; the leaves themselves are not asked. A decision of exactly 0 goes
// to the second label.
int routeToLeaf(const vl::TSvmTreeModel& model, const std::vector<double>& features)
{
    int node = vl::FindSvmNode("CSVM66");
    while (!vl::kSvmNodes[node].leaf) {
        const vl::TSvmNodeModel& m = model.nodes[size_t(node)];
        double d = -m.rho;
        for (int f = 0; f < kGlyphFeatureCount; ++f)
            d += m.weights[size_t(f)] * features[size_t(f)];
        const int label = d > 0 ? m.labels[0] : m.labels[1];
        node = vl::SvmChildIndex(node, label == vl::kSvmNodes[node].sideOneValue ? 1 : 2);
    }
    return node;
}

// Works in a fixed order: the inner nodes first, then all training samples are sent through them,
// then each leaf is trained on what really arrives there. The envelopes are measured last and need
// only the samples.
std::unique_ptr<vl::TSvmTreeModel> trainTree(const std::vector<Sample>& samples, double c)
{
    auto model = std::make_unique<vl::TSvmTreeModel>();
    std::map<std::string, std::vector<const Sample*>> byLabel;
    std::vector<const Sample*> junk;
    for (const Sample& s : samples) {
        if (s.heldOut)
            continue;
        if (s.label.empty())
            junk.push_back(&s);
        else
            byLabel[s.label].push_back(&s);
    }
    for (int i = 0; i < vl::kSvmNodeCount; ++i) {
        const vl::TSvmNodeInfo& info = vl::kSvmNodes[i];
        if (info.leaf)
            continue;
        // Each side holds the samples of all labels that can be reached below that child. A label
        // under both children goes to both sides. Asking byLabel for a label without samples makes
        // an empty list, and a side left empty gives a node with a fixed answer.
        std::vector<const Sample*> sides[2];
        for (int s = 0; s < 2; ++s)
            for (const std::string& label : leafLabels(vl::SvmChildIndex(i, s + 1)))
                for (const Sample* sample : byLabel[label])
                    sides[s].push_back(sample);
        // The tree's table fixes which value stands for side one, and it may be the first or the
        // second label of the node. trainNode wants the class of labels[0] first, so the sides are
        // swapped where needed.
        const bool firstIsSideOne = info.labels[0] == info.sideOneValue;
        trainNode(sides[firstIsSideOne ? 0 : 1], sides[firstIsSideOne ? 1 : 0], info.labels[0],
                  info.labels[1], c, model->nodes[size_t(i)]);
        std::fprintf(stderr, "%s: %zu + %zu samples, %d support vectors\n", info.name, sides[0].size(),
                     sides[1].size(), model->nodes[size_t(i)].GetCount());
    }
    // Junk and wrongly led glyphs are routed as well: they are the strangers that a leaf will meet
    // in use and must learn to doubt.
    std::map<int, std::vector<const Sample*>> routed;
    for (const Sample& s : samples)
        if (!s.heldOut)
            routed[routeToLeaf(*model, s.features)].push_back(&s);
    for (int i = 0; i < vl::kSvmNodeCount; ++i) {
        const vl::TSvmNodeInfo& info = vl::kSvmNodes[i];
        if (!info.leaf)
            continue;
        const bool characterOnSideOne = std::strcmp(info.sideOne, "*") != 0;
        const std::string label = characterOnSideOne ? info.sideOne : info.sideTwo;
        // The positives are all training samples of the label, even those that an inner node sent
        // elsewhere; the negatives are what arrived here under another label or none.
        std::vector<const Sample*> positives = byLabel[label], negatives;
        for (const Sample* s : routed[i])
            if (s->label != label)
                negatives.push_back(s);
        // Too few strangers reach this leaf: junk teaches it what to doubt.
        for (size_t j = 0; negatives.size() < 20 && j < junk.size(); ++j)
            if (std::find(negatives.begin(), negatives.end(), junk[j]) == negatives.end())
                negatives.push_back(junk[j]);
        // True when the character's side owns labels[0]. If the character is on side two and
        // labels[0] is not side one's value, both comparisons are false, they agree, and the
        // positives rightly go first.
        const bool characterIsFirst = (info.labels[0] == info.sideOneValue) == characterOnSideOne;
        trainNode(characterIsFirst ? positives : negatives, characterIsFirst ? negatives : positives,
                  info.labels[0], info.labels[1], c, model->nodes[size_t(i)]);
    }
    for (int f = 0; f < kGlyphFeatureCount; ++f)
        model->ranges[size_t(f)] = featureRange(f);
    // Every class starts wide open, from 0 to the feature's range, so a class without samples
    // refuses nothing by its envelope. Each class has two rows, the lows and then the highs: class
    // 2 uses rows 4 and 5.
    for (int c = 0; c < vl::kEnvelopeClassCount; ++c)
        for (int f = 0; f < kGlyphFeatureCount; ++f) {
            model->envelope[size_t(2 * c * kGlyphFeatureCount + f)] = 0;
            model->envelope[size_t((2 * c + 1) * kGlyphFeatureCount + f)] = model->ranges[size_t(f)];
        }
    for (const auto& [label, list] : byLabel) {
        // A one-letter label is looked up with 0 as its first part, a longer one by its first two
        // letters, so "b" asks for (0, 'b') and "sh" for ('s', 'h'). "gs" has no envelope. The
        // lists can be empty because the lookups above create entries.
        const int c = label.size() == 1 ? GetEnvelopeClass(0, label[0])
                      : label == "gs"   ? -1
                                        : GetEnvelopeClass(label[0], label[1]);
        if (c < 0 || list.empty())
            continue;
        for (int f = 0; f < kGlyphFeatureCount; ++f) {
            double low = 1e9, high = -1e9;
            for (const Sample* s : list) {
                low = std::min(low, s->features[size_t(f)]);
                high = std::max(high, s->features[size_t(f)]);
            }
            // The limits are whole numbers within the range. With range 64, values from 12.7 to
            // 70.2 give 12 and 64. If all values are near 70, lo is 70 and hi is 64, and the
            // smaller of them is stored as the low, so low never exceeds high.
            const int lo = std::max(0, int(low)),
                      hi = std::min(model->ranges[size_t(f)], std::max(lo, int(high)));
            model->envelope[size_t(2 * c * kGlyphFeatureCount + f)] = std::min(lo, hi);
            model->envelope[size_t((2 * c + 1) * kGlyphFeatureCount + f)] = hi;
        }
    }
    return model;
}

// Min-max scaling to 0..1 over the training samples.
void fitScales(const std::vector<const Sample*>& samples, const std::vector<int>& features, double* scales,
               double* offsets)
{
    for (size_t j = 0; j < features.size(); ++j) {
        // The scaled value is v * scale + offset: from 20 to 60 the scale is 0.025 and the offset
        // -0.5, so 40 becomes 0.5. A feature that does not vary, or an empty sample list, gets 0
        // for both, which avoids a division by zero and removes the feature. Other samples may
        // fall outside 0..1.
        double low = 1e9, high = -1e9;
        for (const Sample* s : samples) {
            low = std::min(low, s->features[size_t(features[j])]);
            high = std::max(high, s->features[size_t(features[j])]);
        }
        scales[j] = high > low ? 1.0 / (high - low) : 0.0;
        offsets[j] = high > low ? -low / (high - low) : 0.0;
    }
}

// One-against-the-rest linear machines over scaled features; w[j * classes + k] and the bias of each class.
void trainLinear(const std::vector<const Sample*>& samples, const std::vector<int>& classOf, int classes,
                 const std::vector<int>& features, const double* scales, const double* offsets, unsigned seed,
                 std::vector<double>& weights, std::vector<double>& biases)
{
    // The columns follow the feature list: column j holds feature features[j], while scales and
    // offsets are indexed by j itself. Whoever reads the weights must use the same list.
    const int n = int(features.size());
    std::vector<std::vector<feature_node>> rows(samples.size());
    std::vector<feature_node*> x(samples.size());
    std::vector<double> y(samples.size());
    for (size_t i = 0; i < samples.size(); ++i) {
        for (int j = 0; j < n; ++j) {
            const double v = samples[i]->features[size_t(features[size_t(j)])] * scales[j] + offsets[j];
            if (v != 0.0)
                rows[i].push_back({j + 1, v});
        }
        // A last column of constant 1 serves as the bias and is counted in the problem's n + 1, as
        // liblinear expects when its bias setting is not negative.
        rows[i].push_back({n + 1, 1.0});
        rows[i].push_back({-1, 0.0});
        x[i] = rows[i].data();
        y[i] = classOf[i];
    }
    problem prob{int(samples.size()), n + 1, y.data(), x.data(), 1.0};
    parameter param{};
    param.solver_type = L2R_L2LOSS_SVC_DUAL;
    param.C = 1.0;
    param.eps = 0.01;
    // The dual solver visits the samples in an order shuffled with rand(), so without a fixed seed
    // the weights would differ from run to run.
    std::srand(seed);
    model* m = train(&prob, &param);
    std::vector<int> labels(size_t(get_nr_class(m)));
    get_labels(m, labels.data());
    weights.assign(size_t(n * classes), 0.0);
    // The score of a class is the dot product minus its bias, so the bias is stored with its sign
    // turned. A class without samples keeps zeros throughout, scores 0 and cannot win where a
    // positive score is asked for.
    biases.assign(size_t(classes), 0.0);
    for (int k = 0; k < classes; ++k) {
        // liblinear orders its classes by first appearance in the data, so the place of class k
        // has to be looked up. With two classes it trains one machine and answers its weights with
        // the sign turned for the second class.
        const auto at = std::find(labels.begin(), labels.end(), k);
        if (at == labels.end())
            continue;
        const int index = int(at - labels.begin());
        for (int j = 0; j < n; ++j)
            weights[size_t(j * classes + k)] = get_decfun_coef(m, j + 1, index);
        // The bias feature is feature n + 1 with value 1; its weight is folded into the bias.
        biases[size_t(k)] = -(get_decfun_coef(m, n + 1, index) + get_decfun_bias(m, index));
    }
    free_and_destroy_model(&m);
}

// The numbers from `from` up to but without `to`. The default skip of -1 leaves nothing out of a
// range that starts at 0.
std::vector<int> range(int from, int to, int skip = -1)
{
    std::vector<int> r;
    for (int i = from; i < to; ++i)
        if (i != skip)
            r.push_back(i);
    return r;
}

std::unique_ptr<vl::TDigitModel> trainDigits(const std::vector<Sample>& samples, unsigned seed)
{
    auto model = std::make_unique<vl::TDigitModel>();
    std::vector<const Sample*> digits;
    std::vector<int> classOf;
    // Digits are chosen by character and not by label, so text faces, music font and corpus crops
    // all join as far as their character is a digit.
    for (const Sample& s : samples)
        if (!s.heldOut && s.character >= '0' && s.character <= '9') {
            digits.push_back(&s);
            classOf.push_back(int(s.character - '0'));
        }
    const std::vector<int> features = range(0, vl::kDigitFeatureCount);
    fitScales(digits, features, model->scales, model->offsets);
    std::vector<double> weights, biases;
    trainLinear(digits, classOf, 10, features, model->scales, model->offsets, seed, weights, biases);
    std::copy(weights.begin(), weights.end(), model->weights);
    std::copy(biases.begin(), biases.end(), model->biases);
    // Of the envelope only feature 0 is filled, the value that the aspect check goes by. A digit
    // without samples leaves low at 99 and high at 0, and the smaller value makes both limits 0.
    for (int k = 0; k < 10; ++k) {
        int low = 99, high = 0;
        for (size_t i = 0; i < digits.size(); ++i)
            if (classOf[i] == k) {
                low = std::min(low, int(digits[i]->features[0]));
                high = std::max(high, int(digits[i]->features[0]));
            }
        model->envelope[2 * k * kGlyphFeatureCount] = std::min(low, high);
        model->envelope[(2 * k + 1) * kGlyphFeatureCount] = high;
    }
    return model;
}

std::unique_ptr<vl::TItalicModel> trainItalic(const std::vector<Sample>& samples, unsigned seed)
{
    auto model = std::make_unique<vl::TItalicModel>();
    std::vector<const Sample*> text;
    std::vector<int> classOf;
    for (const Sample& s : samples)
        if (!s.heldOut && !s.label.empty() && (s.face >= 0 || s.corpus)) {
            text.push_back(&s);
            classOf.push_back(s.italic ? 1 : 0);
        }
    // Feature 146 is left out, so from there on column j holds feature j + 1. The reader of the
    // model has to leave the same gap, and kItalicFeatureCount must be one less than the full
    // count.
    const std::vector<int> features = range(0, kGlyphFeatureCount, 146);
    fitScales(text, features, model->scales, model->offsets);
    std::vector<double> weights, biases;
    trainLinear(text, classOf, 2, features, model->scales, model->offsets, seed, weights, biases);
    // Of the two classes only the scores of class 1, italic, are kept: a positive result means
    // italic, so one weight vector and one threshold are enough.
    for (int j = 0; j < vl::kItalicFeatureCount; ++j)
        model->weights[j] = weights[size_t(j * 2 + 1)];
    model->rho = biases[1];
    return model;
}

std::unique_ptr<vl::TThreeClassModel> trainSymbols(const std::vector<Sample>& samples, const char* labels,
                                                   char failure, unsigned seed)
{
    auto model = std::make_unique<vl::TThreeClassModel>();
    // Three characters are copied without an end mark. Their order fixes the class numbers, and
    // strchr below finds each sample's class in the same string, so every label has to occur in
    // it.
    std::memcpy(model->labels, labels, 3);
    model->failure = failure;
    std::vector<const Sample*> train;
    std::vector<int> classOf;
    for (const Sample& s : samples)
        if (!s.heldOut) {
            train.push_back(&s);
            classOf.push_back(int(std::strchr(labels, s.label[0]) - labels));
        }
    const std::vector<int> features = range(0, kGlyphFeatureCount);
    fitScales(train, features, model->scales, model->offsets);
    std::vector<double> weights, biases;
    trainLinear(train, classOf, 3, features, model->scales, model->offsets, seed, weights, biases);
    std::copy(weights.begin(), weights.end(), model->weights);
    std::copy(biases.begin(), biases.end(), model->biases);
    return model;
}

// The classifier answers text in UTF-8, while the sharp s is named "gs" in the labels. The other
// labels are compared as they are.
std::string expectedReading(const std::string& label)
{
    return label == "gs" ? "\xC3\x9F" : label;
}

struct Score
{
    int right = 0;
    int total = 0;
    // No samples count as 0 percent, so an evaluation that found nothing to read fails any
    // requirement above zero.
    double Percent() const { return total ? 100.0 * right / total : 0.0; }
};

std::vector<Sample> cutCorpus(const std::string& folder)
{
    CCorpusCrops crops(folder);
    // The counts are asked for after MakeSamples has run, as they describe its work.
    std::vector<Sample> samples = crops.MakeSamples();
    const CCorpusCrops::Stats& stats = crops.GetStats();
    std::printf("corpus: %d page images, %d of %d lines paired, %d glyphs\n", stats.pages, stats.paired,
                stats.lines, stats.glyphs);
    return samples;
}

// Reads labelled samples with the tree, the digit classifier and the italic test; prints the accuracy
// per label and the main confusions; answers the tree's accuracy.
double reportTree(const char* title, const std::vector<Sample>& samples, const vl::CClassifierModels& models)
{
    CSVM66 root(models.GetTree());
    CVector v(kGlyphFeatureCount);
    std::map<std::string, Score> perLabel;
    std::map<std::string, int> confusions;
    Score tree, digits, italic, doubts;
    CDigitClassifier digitClassifier(models.GetDigits());
    for (const Sample& s : samples) {
        if (s.label.empty())
            continue;
        std::copy(s.features.begin(), s.features.end(), v.GetData());
        const std::string read = ClassifyGlyph(root, v).c_str();
        const bool right = read == expectedReading(s.label);
        ++tree.total;
        tree.right += right;
        ++perLabel[s.label].total;
        perLabel[s.label].right += right;
        if (!right)
            ++confusions[s.label + " -> " + read];
        // A reading that begins with '*' is a doubted one. Doubts are counted apart from the
        // accuracy, which shows whether errors come from refusing or from confusing.
        doubts.right += !read.empty() && read[0] == '*';
        ++italic.total;
        italic.right += IsItalicGlyph(v, models.GetItalic()) == (s.italic ? 1 : 0);
        if (s.character >= '0' && s.character <= '9') {
            ++digits.total;
            // Two steps as in the reading of digits: the best score proposes a digit and the
            // aspect check has the last word, since its answer is what is compared with the truth.
            const int best = digitClassifier.ScoreDigits(v);
            digits.right += digitClassifier.CheckDigitAspect(best, v) == int(s.character - '0');
        }
    }
    std::printf("%s: tree %.1f%% of %d (doubted %d), digits %.1f%% of %d, italic %.1f%% of %d\n", title,
                tree.Percent(), tree.total, doubts.right, digits.Percent(), digits.total, italic.Percent(),
                italic.total);
    std::printf("per label:");
    for (const auto& [label, score] : perLabel)
        std::printf(" %s %.0f/%d", label.c_str(), score.Percent(), score.total);
    std::printf("\n");
    std::vector<std::pair<int, std::string>> worst;
    for (const auto& [what, count] : confusions)
        worst.push_back({count, what});
    // Sorting through reverse iterators puts the largest counts first; equal counts are ordered by
    // their text, so the output does not vary.
    std::sort(worst.rbegin(), worst.rend());
    std::printf("main confusions:");
    for (size_t i = 0; i < worst.size() && i < 12; ++i)
        std::printf(" [%s] %d", worst[i].second.c_str(), worst[i].first);
    std::printf("\n");
    return tree.Percent();
}

// Reads the held-out samples with the models of `folder`; answers the tree's held-out accuracy.
// The least accuracies, in percent, that an evaluation must reach.
struct Requirements
{
    // The defaults of zero are met by any accuracy. An evaluation with them can therefore fail
    // only when the models do not load.
    double faces = 0.0;
    double symbols = 0.0;
    double corpus = 0.0;
    double musicFont = 0.0;
};

bool evaluate(const std::string& folder, const Config& config, const Requirements& require)
{
    vl::CClassifierModels models;
    models.Load(folder);
    for (const std::string& e : models.GetErrors())
        std::fprintf(stderr, "%s\n", e.c_str());
    // All five models are needed below, so one that did not load ends the evaluation as failed
    // before anything is read.
    if (!models.GetTree() || !models.GetDigits() || !models.GetItalic() || !models.GetGraceNotes() ||
        !models.GetJumpSigns())
        return false;
    CSampleMaker maker(config);
    const double treePercent = reportTree("held-out faces", maker.MakeTreeSamples(true), models);
    // Without a corpus there is nothing to measure, and 100 lets a corpus requirement pass.
    double corpusPercent = 100.0;
    if (!config.corpus.empty()) {
        std::vector<Sample> heldOut = cutCorpus(config.corpus);
        std::erase_if(heldOut, [](const Sample& s) { return !s.heldOut; });
        corpusPercent = reportTree("held-out corpus crops", heldOut, models);
    }
    std::vector<Sample> music = maker.MakeMusicFontSamples();
    std::erase_if(music, [](const Sample& s) { return !s.heldOut; });
    // A missing music font has the opposite effect: no samples give 0, and a requirement above
    // zero fails.
    const double musicPercent = music.empty() ? 0.0 : reportTree("held-out music font glyphs", music, models);
    double symbolPercent[2]{};
    for (int kind = 0; kind < 2; ++kind) {
        const bool grace = kind == 0;
        // Draws the training part again as well, because the split goes by the drawing's index;
        // the loop below then passes over that part.
        const std::vector<Sample> symbols = maker.MakeSymbolSamples(grace);
        TGlyphClassifier classifier(grace ? models.GetGraceNotes() : models.GetJumpSigns(),
                                    grace ? vl::kGraceNoteFailure : vl::kJumpSignFailure);
        CVector scaled(kGlyphFeatureCount);
        Score score;
        for (const Sample& s : symbols) {
            if (!s.heldOut)
                continue;
            // The held-out picture is gone; score its features through the same tables.
            const vl::TThreeClassModel& m = grace ? *models.GetGraceNotes() : *models.GetJumpSigns();
            int best = -1;
            double bestScore = 0.0;
            for (int c = 0; c < 3; ++c) {
                // The same formula that trainLinear trains for: scaled features times weights,
                // minus the bias. The best score starts at 0, so scores of -0.2, 0.3 and 0.1
                // answer class 1, while three scores of 0 or less answer the model's failure
                // character.
                double sc = -m.biases[c];
                for (int i = 0; i < kGlyphFeatureCount; ++i)
                    sc += (m.scales[i] * s.features[size_t(i)] + m.offsets[i]) * m.weights[i * 3 + c];
                if (sc > bestScore) {
                    bestScore = sc;
                    best = c;
                }
            }
            const char read = best < 0 ? m.failure : m.labels[best];
            ++score.total;
            score.right += read == s.label[0];
        }
        symbolPercent[kind] = score.Percent();
        std::printf("%s: %.1f%% of %d held-out\n", grace ? "grace notes (A)" : "jump signs (B)",
                    score.Percent(), score.total);
    }
    // Both symbol classifiers must reach the symbols' requirement by themselves; one cannot make
    // up for the other.
    return treePercent >= require.faces && corpusPercent >= require.corpus &&
           symbolPercent[0] >= require.symbols && symbolPercent[1] >= require.symbols &&
           musicPercent >= require.musicFont;
}

bool writeFile(const std::string& path, const std::vector<BYTE>& bytes)
{
    // An existing file is replaced. The folder has to exist: if the file cannot be opened, the
    // write does nothing and the answer is false.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

} // namespace

int main(int argc, char** argv)
{
    std::string out, evaluateFolder, corpus;
    int perLabel = 0;
    bool tiny = false;
    unsigned seed = 1;
    Requirements require;
    double svmC = 10.0;
    for (int i = 1; i < argc; ++i) {
        // An option that needs a value is accepted only when another argument follows. As the last
        // argument it falls through to the usage text and exit code 2.
        const std::string arg = argv[i];
        if (arg == "--out" && i + 1 < argc)
            out = argv[++i];
        else if (arg == "--evaluate" && i + 1 < argc)
            evaluateFolder = argv[++i];
        else if (arg == "--tiny")
            tiny = true;
        else if (arg == "--seed" && i + 1 < argc)
            seed = unsigned(std::strtoul(argv[++i], nullptr, 10));
        else if (arg == "--per-label" && i + 1 < argc)
            perLabel = std::atoi(argv[++i]);
        else if (arg == "--corpus" && i + 1 < argc)
            corpus = argv[++i];
        else if (arg == "--svm-c" && i + 1 < argc)
            svmC = std::strtod(argv[++i], nullptr);
        else if (arg == "--require-corpus" && i + 1 < argc)
            require.corpus = std::strtod(argv[++i], nullptr);
        else if (arg == "--require-symbols" && i + 1 < argc)
            require.symbols = std::strtod(argv[++i], nullptr);
        else if (arg == "--require-music-font" && i + 1 < argc)
            require.musicFont = std::strtod(argv[++i], nullptr);
        else if (arg == "--require" && i + 1 < argc)
            require.faces = std::strtod(argv[++i], nullptr);
        else {
            std::fprintf(stderr,
                         "usage: %s --out DIR | --evaluate DIR [--tiny] [--seed N] [--svm-c C] [--per-label "
                         "N] [--corpus DIR] "
                         "[--require PERCENT] [--require-corpus PERCENT] "
                         "[--require-symbols PERCENT] [--require-music-font PERCENT]\n",
                         argv[0]);
            return 2;
        }
    }
    svm_set_print_string_function(quiet);
    set_print_string_function(quiet);
    Config config = makeConfig(tiny, seed);
    config.svmC = svmC;
    config.corpus = corpus;
    // Zero or less keeps the number of the chosen configuration; larger wishes are limited to 200.
    if (perLabel > 0)
        config.perLabel = std::min(perLabel, 200);
    // Evaluation wins over training when both folders are given. It answers 0 when all
    // requirements are met and 1 when not.
    if (!evaluateFolder.empty())
        return evaluate(evaluateFolder, config, require) ? 0 : 1;
    if (out.empty()) {
        std::fprintf(stderr, "--out DIR is needed\n");
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    CSampleMaker maker(config);
    // The held-out samples are made here as well, but each trainer leaves them out by itself. They
    // are included in the total printed at the end.
    std::vector<Sample> samples = maker.MakeTreeSamples(false);
    // The crops join before any training, so the tree, the digits and the italic test all learn
    // from them; the symbol classifiers have samples of their own.
    if (!config.corpus.empty()) {
        std::vector<Sample> cut = cutCorpus(config.corpus);
        samples.insert(samples.end(), std::make_move_iterator(cut.begin()),
                       std::make_move_iterator(cut.end()));
    }
    std::fprintf(stderr, "%zu samples made\n", samples.size());
    auto tree = trainTree(samples, config.svmC);
    int supportVectors = 0;
    for (const vl::TSvmNodeModel& node : tree->nodes)
        supportVectors += node.GetCount();
    const std::vector<BYTE> treeBytes = vl::WriteSvmTreeModel(*tree);
    bool ok = writeFile(out + "/" + vl::CClassifierModels::kTreeFile, treeBytes);
    // writeFile stands to the left of && ok, so the remaining files are still written after a
    // failure, and an earlier failure is not forgotten.
    ok = writeFile(out + "/" + vl::CClassifierModels::kDigitFile,
                   vl::WriteDigitModel(*trainDigits(samples, seed))) &&
         ok;
    ok = writeFile(out + "/" + vl::CClassifierModels::kItalicFile,
                   vl::WriteItalicModel(*trainItalic(samples, seed))) &&
         ok;
    const std::vector<Sample> grace = maker.MakeSymbolSamples(true), jump = maker.MakeSymbolSamples(false);
    ok = writeFile(out + "/" + vl::CClassifierModels::kGraceNoteFile,
                   vl::WriteThreeClassModel(
                       *trainSymbols(grace, vl::kGraceNoteLabels, vl::kGraceNoteFailure, seed))) &&
         ok;
    ok = writeFile(out + "/" + vl::CClassifierModels::kJumpSignFile,
                   vl::WriteThreeClassModel(
                       *trainSymbols(jump, vl::kJumpSignLabels, vl::kJumpSignFailure, seed))) &&
         ok;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    int training = 0;
    for (const Sample& s : samples)
        training += !s.heldOut;
    std::printf("%d training samples, %zu in all; %d support vectors, tree file %zu bytes; %.1f s\n",
                training, samples.size(), supportVectors, treeBytes.size(), seconds);
    if (!ok) {
        std::fprintf(stderr, "cannot write the models into %s\n", out.c_str());
        return 1;
    }
    // Reads the files back from the folder and prints their accuracy, so a model that cannot be
    // loaded again makes the training run fail.
    return evaluate(out, config, Requirements()) ? 0 : 1;
}
