/*
 * Turns byte codes into pictures made of font glyphs, letters and simple shapes, and measures and
 * draws them with Qt. The constructor finds the font file, looks up each named glyph of the code
 * table through FreeType and stores the resulting pieces per code. Measuring and drawing then only
 * read those pieces; what still changes is the caches of sized faces, which are guarded by a
 * mutex. A code with a part that cannot be resolved keeps no pieces, so it draws nothing and has
 * no width.
 */
#include "platform/music_font/MusicFont.h"

#include "platform/core/Log.h"
#include "platform/core/String.h"

#include <QDirIterator>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRawFont>
#include <QThread>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

namespace vl {

namespace {
constexpr const char* kFileName = "emmentaler-20.otf";
// Emmentaler has no capitals; rehearsal letters come from a bold serif face.
constexpr const char* kLetterFileName = "LiberationSerif-Bold.ttf";
constexpr const char* kLetterPrefix = "#letter:";

bool isLetter(const MusicGlyphPart& part)
{
    return std::strncmp(part.glyph, kLetterPrefix, std::strlen(kLetterPrefix)) == 0;
}

// Both this test and isLetter read the name, so callers must first rule out a null glyph.
bool isShape(const MusicGlyphPart& part)
{
    return part.glyph[0] == '#' && !isLetter(part);
}

QByteArray readFontFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

struct MusicFont::Impl
{
    // A part of a code's picture with its glyph index (0 for shapes) and its offset to the right.
    struct Piece
    {
        // The constructor rejects glyph 0, the font's own mark for a missing glyph, so 0 is free
        // to mean a shape.
        unsigned index;
        const MusicGlyphPart* part;
        bool letter;
        // In staff spaces. For letters it comes from placeLetter and not from the table.
        float dx;
    };

    // Kept after loading, because at() builds a face from these bytes for each new size and
    // isLoaded() goes by them.
    QByteArray fontData;
    QByteArray letterData;
    QString fontPath;
    QString letterPath;
    // Set together with pieces: an entry is non-null exactly where the code has pieces. advance()
    // relies on this and dereferences it unchecked.
    std::array<const MusicCode*, 256> entry{};
    std::array<std::vector<Piece>, 256> pieces;
    mutable std::mutex lock;
    mutable std::map<std::pair<bool, double>, QRawFont> sizes;

    // A copy (QRawFont is shared), so that another thread pruning the cache cannot pull it away.
    QRawFont at(double em, bool letter = false) const
    {
        std::lock_guard<std::mutex> g(lock);
        auto it = sizes.find({letter, em});
        if (it == sizes.end()) {
            // Tested before the insertion, so the cache holds at most 65 faces and the new one
            // survives the clearing.
            if (sizes.size() > 64)
                sizes.clear(); // zooming through many sizes should not grow the cache forever
            it = sizes
                     .emplace(std::pair{letter, em},
                              QRawFont(letter ? letterData : fontData, em, QFont::PreferNoHinting))
                     .first;
        }
        return it->second;
    }
    // A part's scale becomes a smaller face: scale 0.7 at an em of 20 pixels asks for a face of
    // 14.
    QRawFont at(const Piece& p, double em) const { return at(em * p.part->scale, p.letter); }

    // Faces for vector output (PDF and printers). A face made from bytes has no file the PDF writer can
    // embed, so its glyphs would go out as paths, each one again; the same file through the font
    // database is embedded once as a font. Only on the program's main thread, where the database lives;
    // otherwise (and when the database refuses the file) the faces from bytes serve.
    mutable std::array<QString, 2> families;
    mutable std::map<std::pair<bool, double>, QRawFont> printSizes;
    QRawFont printAt(double em, bool letter) const
    {
        const auto* app = QGuiApplication::instance();
        if (!app || QThread::currentThread() != app->thread())
            return at(em, letter);
        // A unique_lock, because the fallback below has to let go of the mutex before it calls
        // at().
        std::unique_lock<std::mutex> g(lock);
        if (auto it = printSizes.find({letter, em}); it != printSizes.end())
            return it->second;
        // Three states: empty means not yet asked, "-" means refused, anything else is the family
        // name to use.
        QString& family = families[letter ? 1 : 0];
        if (family.isEmpty()) {
            const int id = QFontDatabase::addApplicationFont(letter ? letterPath : fontPath);
            family = id >= 0 ? QFontDatabase::applicationFontFamilies(id).value(0) : QString();
            if (family.isEmpty())
                family = QStringLiteral("-"); // refused: never asked again
        }
        QRawFont raw;
        if (family != QStringLiteral("-")) {
            QFont font(family);
            font.setHintingPreference(QFont::PreferNoHinting);
            raw = QRawFont::fromFont(font);
        }
        // Qt may substitute another family for the one requested. The stored glyph indexes belong
        // to our own file and would pick wrong glyphs in another face, so the name must match. A
        // refused family also ends here, since raw is then still invalid.
        if (!raw.isValid() || raw.familyName() != family) {
            // at() locks the same mutex, which is not recursive; holding it here would deadlock.
            g.unlock();
            return at(em, letter);
        }
        raw.setPixelSize(em);
        if (printSizes.size() > 64)
            printSizes.clear();
        printSizes.emplace(std::pair{letter, em}, raw);
        return raw;
    }

    // Letters stand centred in their code's advance.
    void placeLetter(Piece& p, const MusicCode& c) const
    {
        constexpr double kProbe = 100;
        const QRawFont probe(letterData, kProbe, QFont::PreferNoHinting);
        const double a = probe.advancesForGlyphIndexes(QList<quint32>{p.index}).first().x() / kProbe;
        // An em is 4 staff spaces, so 4 * a * scale is the letter's width in spaces. In a box 2.6
        // wide, a letter 0.7 em wide at scale 0.61 takes 1.708, which leaves 0.446 on each side.
        p.dx = static_cast<float>((c.advance - 4 * a * p.part->scale) / 2);
    }

    // A parallelogram with upright sides whose right edge is lifted by rise; y grows downwards. A
    // tremolo stroke with top -0.8, width 1.1, height 0.25 and rise 0.35 at a space of 10 pixels
    // has the corners (0, -8), (11, -11.5), (11, -9) and (0, -5.5).
    static QPolygonF shape(const MusicGlyphPart& part, double space)
    {
        const double x = part.dx * space, y = part.dy * space, w = part.w * space, h = part.h * space;
        const double rise = std::strcmp(part.glyph, "#slant") == 0 ? part.rise * space : 0.0;
        return QPolygonF(
            {QPointF(x, y), QPointF(x + w, y - rise), QPointF(x + w, y - rise + h), QPointF(x, y + h)});
    }

    // The table's own advance wins; otherwise the first piece alone decides, by its width if it is
    // a shape or by the font's advance at the piece's scale. A grace flag with its slash is thus
    // as wide as the flag. The code must have pieces.
    double advance(BYTE code, double em) const
    {
        const MusicCode& c = *entry[code];
        const double space = em / 4;
        if (c.advance > 0)
            return c.advance * space;
        const Piece& first = pieces[code].front();
        if (!first.index)
            return first.part->w * space;
        const QRawFont font = at(first, em);
        const auto adv = font.advancesForGlyphIndexes(QList<quint32>{first.index});
        return adv.isEmpty() ? 0 : adv.first().x();
    }
};

bool MusicFont::isMusicFace(const char* faceName)
{
    return faceName && compareNoCase(faceName, kFaceName) == 0;
}

const MusicFont& MusicFont::instance()
{
    // C++ runs this initialisation once even if several threads arrive together.
    static MusicFont* font = new MusicFont; // shared by every thread that draws music, never freed
    return *font;
}

// The path set at build time comes first, then the three roots in order, searched with their
// subdirectories; the first match wins. An empty string means no file was found.
std::string MusicFont::locateFontFile()
{
#ifdef VELMORA_EMMENTALER_PATH
    if (QFile::exists(QStringLiteral(VELMORA_EMMENTALER_PATH)))
        return VELMORA_EMMENTALER_PATH;
#endif
    for (const char* root : {"/usr/share/lilypond", "/usr/share/fonts", "/usr/local/share"}) {
        QDirIterator it(QString::fromUtf8(root), {QString::fromUtf8(kFileName)}, QDir::Files,
                        QDirIterator::Subdirectories);
        if (it.hasNext())
            return it.next().toStdString();
    }
    return {};
}

// Tests a candidate file without touching the shared instance: each glyph named in the table must
// exist in it. Letters and shapes are skipped, as they do not come from this font.
bool MusicFont::coversCodeTable(const std::string& path)
{
    // A music font is a few hundred kilobytes; anything far larger is not one.
    constexpr qint64 kMaxFontBytes = 32 << 20;
    QFile file(QString::fromStdString(path));
    if (path.empty() || !file.open(QIODevice::ReadOnly) || file.size() > kMaxFontBytes)
        return false;
    // FreeType does not copy the bytes, so data has to outlive the face.
    const QByteArray data = file.readAll();
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
    bool covered = FT_Init_FreeType(&lib) == 0 &&
                   FT_New_Memory_Face(lib, reinterpret_cast<const FT_Byte*>(data.constData()),
                                      static_cast<FT_Long>(data.size()), 0, &face) == 0;
    for (const MusicCode& c : musicCodeTable())
        for (const MusicGlyphPart& part : c.parts) {
            // A null glyph marks the end of a code's parts. After a failure, covered stays false
            // and the remaining codes are passed over without a lookup.
            if (!covered || !part.glyph)
                break;
            if (!isLetter(part) && !isShape(part))
                covered = FT_Get_Name_Index(face, const_cast<FT_String*>(part.glyph)) != 0;
        }
    // The face goes first, because closing the library also destroys the faces opened from it.
    if (face)
        FT_Done_Face(face);
    if (lib)
        FT_Done_FreeType(lib);
    return covered;
}

// Any failure before the table is read leaves m_path and fontData empty and every code without
// pieces, so the object stays usable but draws nothing.
MusicFont::MusicFont() : m_d(std::make_unique<Impl>())
{
    m_path = locateFontFile();
    QFile file(QString::fromStdString(m_path));
    if (m_path.empty() || !file.open(QIODevice::ReadOnly)) {
        VL_LOG_ERROR("music font: %s not found", kFileName);
        m_path.clear();
        return;
    }
    m_d->fontData = file.readAll();
    m_d->fontPath = QString::fromStdString(m_path);

    // Glyph names are resolved once; QRawFont has no lookup by name.
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&lib) != 0 ||
        FT_New_Memory_Face(lib, reinterpret_cast<const FT_Byte*>(m_d->fontData.constData()),
                           static_cast<FT_Long>(m_d->fontData.size()), 0, &face) != 0) {
        VL_LOG_ERROR("music font: %s cannot be read", m_path.c_str());
        if (lib)
            FT_Done_FreeType(lib);
        m_d->fontData.clear();
        m_path.clear();
        return;
    }
    QDirIterator letters(QStringLiteral("/usr/share/fonts"), {QString::fromUtf8(kLetterFileName)},
                         QDir::Files, QDirIterator::Subdirectories);
    // Without the letter face the music font still loads; only the codes that contain a letter are
    // dropped below.
    if (letters.hasNext()) {
        m_d->letterPath = letters.next();
        m_d->letterData = readFontFile(m_d->letterPath);
    }
    const QRawFont letterFont(m_d->letterData, 100, QFont::PreferNoHinting);
    for (const MusicCode& c : musicCodeTable()) {
        std::vector<Impl::Piece> pieces;
        for (const MusicGlyphPart& part : c.parts) {
            if (!part.glyph)
                break;
            unsigned idx = 0;
            if (isLetter(part)) {
                const auto found = letterFont.isValid()
                                       ? letterFont.glyphIndexesForString(
                                             QString::fromLatin1(part.glyph + std::strlen(kLetterPrefix), 1))
                                       : QList<quint32>();
                if (found.isEmpty() || found.first() == 0) {
                    VL_LOG_WARNING("music font: no letter for code 0x%02X (%s)", c.code, kLetterFileName);
                    // One unresolved part drops the whole code, so a box is not drawn without its
                    // letter.
                    pieces.clear();
                    break;
                }
                // The offset 0 only holds the place until placeLetter computes the real one.
                pieces.push_back({found.first(), &part, true, 0});
                m_d->placeLetter(pieces.back(), c);
                continue;
            }
            if (!isShape(part)) {
                idx = FT_Get_Name_Index(face, const_cast<FT_String*>(part.glyph));
                if (idx == 0) {
                    VL_LOG_WARNING("music font: no glyph named %s for code 0x%02X", part.glyph, c.code);
                    pieces.clear();
                    break;
                }
            }
            pieces.push_back({idx, &part, false, part.dx});
        }
        if (pieces.empty())
            continue;
        m_d->entry[c.code] = &c;
        m_d->pieces[c.code] = std::move(pieces);
    }
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
}

MusicFont::~MusicFont() = default;

bool MusicFont::isLoaded() const
{
    return !m_d->fontData.isEmpty();
}

// Only the first piece counts. Code 0x81 starts with a side of its box, so it gives 0 although it
// has a picture.
unsigned MusicFont::glyphIndex(BYTE code) const
{
    return m_d->pieces[code].empty() ? 0 : m_d->pieces[code].front().index;
}

const char* MusicFont::glyphName(BYTE code) const
{
    return m_d->pieces[code].empty() ? nullptr : m_d->pieces[code].front().part->glyph;
}

// Returns false and leaves both outputs untouched for a code without pieces or a size not above
// zero. Either pointer may be null.
bool MusicFont::glyphMetrics(BYTE code, double emPixels, QRectF* box, double* advance) const
{
    if (m_d->pieces[code].empty() || emPixels <= 0)
        return false;
    const double space = emPixels / 4;
    if (box) {
        QRectF all;
        for (const Impl::Piece& p : m_d->pieces[code]) {
            // Offsets are in spaces of the full em and are not scaled with the glyph: at an em of
            // 40, the small flat over a trill uses a face of 28 pixels but sits 2.9 * 10 = 29
            // pixels up.
            const QRectF r =
                p.index
                    ? m_d->at(p, emPixels).boundingRect(p.index).translated(p.dx * space, p.part->dy * space)
                    : Impl::shape(*p.part, space).boundingRect();
            all = all.isNull() ? r : all.united(r);
        }
        *box = all;
    }
    if (advance)
        *advance = m_d->advance(code, emPixels);
    return true;
}

// Adds the same steps by which draw() moves along, so the sum matches the drawn text.
double MusicFont::advance(const BYTE* codes, int count, double emPixels) const
{
    double total = 0;
    for (int i = 0; i < count; ++i)
        if (!m_d->pieces[codes[i]].empty() && emPixels > 0)
            total += m_d->advance(codes[i], emPixels);
    return total;
}

void MusicFont::draw(QPainter& painter, const QPointF& origin, const BYTE* codes, int count,
                     double emPixels) const
{
    if (!isLoaded() || count <= 0 || emPixels <= 0)
        return;
    const double space = emPixels / 4;
    // Glyphs go out in one run per face and size; shapes are filled in the pen's colour.
    std::map<std::pair<bool, float>, std::pair<QList<quint32>, QList<QPointF>>> runs;
    QPainterPath shapes;
    double x = 0;
    for (int i = 0; i < count; ++i) {
        const auto& pieces = m_d->pieces[codes[i]];
        if (pieces.empty())
            continue; // a code without a picture draws nothing and takes no room
        for (const Impl::Piece& p : pieces) {
            if (p.index) {
                // Runs are keyed by scale alone besides the face, since emPixels is the same for
                // the whole call.
                auto& run = runs[{p.letter, p.part->scale}];
                run.first.append(p.index);
                run.second.append(QPointF(x + p.dx * space, p.part->dy * space));
            } else {
                shapes.addPolygon(Impl::shape(*p.part, space).translated(x, 0));
                shapes.closeSubpath();
            }
        }
        // Moves on once per code, after its last piece, so that all pieces of a picture share one
        // starting point.
        x += m_d->advance(codes[i], emPixels);
    }
    const QPaintEngine* engine = painter.paintEngine();
    const bool vector = engine && engine->type() == QPaintEngine::Pdf;
    for (const auto& [face, run] : runs) {
        QGlyphRun glyphs;
        glyphs.setRawFont(vector ? m_d->printAt(emPixels * face.second, face.first)
                                 : m_d->at(emPixels * face.second, face.first));
        glyphs.setGlyphIndexes(run.first);
        glyphs.setPositions(run.second);
        painter.drawGlyphRun(origin, glyphs);
    }
    if (!shapes.isEmpty()) {
        // The sides of a box overlap at its corners. The path's default odd-even rule would leave
        // those overlaps unfilled.
        shapes.setFillRule(Qt::WindingFill);
        painter.fillPath(shapes.translated(origin), painter.pen().color());
    }
}

} // namespace vl
