#include "platform/music_font/MusicFont.h"

#include "platform/core/Log.h"
#include "platform/core/String.h"

#include <QDirIterator>
#include <QFile>
#include <QGlyphRun>
#include <QPainter>
#include <QRawFont>
#include <array>
#include <cmath>
#include <map>
#include <mutex>

#include <ft2build.h>
#include FT_FREETYPE_H

namespace vl {

namespace {
constexpr const char* kFileName = "emmentaler-20.otf";
}

struct MusicFont::Impl
{
    QByteArray fontData;
    std::array<unsigned, 256> index{};
    std::array<const MusicCode*, 256> entry{};
    mutable std::mutex lock;
    mutable std::map<double, QRawFont> sizes;

    // A copy (QRawFont is shared), so that another thread pruning the cache cannot pull it away.
    QRawFont at(double em) const
    {
        std::lock_guard<std::mutex> g(lock);
        auto it = sizes.find(em);
        if (it == sizes.end()) {
            if (sizes.size() > 64)
                sizes.clear(); // zooming through many sizes should not grow the cache forever
            it = sizes.emplace(em, QRawFont(fontData, em, QFont::PreferNoHinting)).first;
        }
        return it->second;
    }
};

bool MusicFont::isMusicFace(const char* faceName)
{
    return faceName && compareNoCase(faceName, kFaceName) == 0;
}

const MusicFont& MusicFont::instance()
{
    static MusicFont* font = new MusicFont; // shared by every thread that draws music, never freed
    return *font;
}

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
    for (const MusicCode& c : musicCodeTable()) {
        const FT_UInt idx = FT_Get_Name_Index(face, const_cast<FT_String*>(c.glyph));
        if (idx == 0) {
            VL_LOG_WARNING("music font: no glyph named %s for code 0x%02X", c.glyph, c.code);
            continue;
        }
        m_d->index[c.code] = idx;
        m_d->entry[c.code] = &c;
    }
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
}

MusicFont::~MusicFont() = default;

bool MusicFont::isLoaded() const
{
    return !m_d->fontData.isEmpty();
}

unsigned MusicFont::glyphIndex(BYTE code) const
{
    return m_d->index[code];
}

const char* MusicFont::glyphName(BYTE code) const
{
    return m_d->entry[code] ? m_d->entry[code]->glyph : nullptr;
}

bool MusicFont::glyphMetrics(BYTE code, double emPixels, QRectF* box, double* advance) const
{
    const unsigned idx = m_d->index[code];
    if (idx == 0 || emPixels <= 0)
        return false;
    const QRawFont font = m_d->at(emPixels);
    const MusicCode& c = *m_d->entry[code];
    const double space = emPixels / 4;
    if (box)
        *box = font.boundingRect(idx).translated(c.dx * space, c.dy * space);
    if (advance) {
        const auto adv = font.advancesForGlyphIndexes(QList<quint32>{idx});
        *advance = adv.isEmpty() ? 0 : adv.first().x();
    }
    return true;
}

double MusicFont::advance(const BYTE* codes, int count, double emPixels) const
{
    double total = 0;
    for (int i = 0; i < count; ++i) {
        double a = 0;
        if (glyphMetrics(codes[i], emPixels, nullptr, &a))
            total += a;
    }
    return total;
}

void MusicFont::draw(QPainter& painter, const QPointF& origin, const BYTE* codes, int count,
                     double emPixels) const
{
    if (!isLoaded() || count <= 0 || emPixels <= 0)
        return;
    const QRawFont font = m_d->at(emPixels);
    const double space = emPixels / 4;
    QList<quint32> glyphs;
    QList<QPointF> positions;
    glyphs.reserve(count);
    positions.reserve(count);
    double x = 0;
    for (int i = 0; i < count; ++i) {
        const unsigned idx = m_d->index[codes[i]];
        if (idx == 0)
            continue; // a code without a glyph draws nothing and takes no room
        const MusicCode& c = *m_d->entry[codes[i]];
        glyphs.append(idx);
        positions.append(QPointF(x + c.dx * space, c.dy * space));
        x += font.advancesForGlyphIndexes(QList<quint32>{idx}).first().x();
    }
    if (glyphs.isEmpty())
        return;
    QGlyphRun run;
    run.setRawFont(font);
    run.setGlyphIndexes(glyphs);
    run.setPositions(positions);
    painter.drawGlyphRun(origin, run);
}

} // namespace vl
