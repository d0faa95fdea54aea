// Draws every code of the program's music font to a PNG: music-font-specimen [out.png] [staff space].

#include "platform/music_font/MusicFont.h"
#include "platform/music_font/MusicSpecimen.h"

#include <QGuiApplication>
#include <QImage>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0); // a picture needs no display
    QGuiApplication app(argc, argv);
    const char* out = argc > 1 ? argv[1] : "music-font-specimen.png";
    const int space = argc > 2 ? std::atoi(argv[2]) : 16;
    if (!vl::MusicFont::instance().isLoaded()) {
        std::fprintf(stderr, "The Emmentaler font (lilypond-fonts) was not found.\n");
        return 1;
    }
    if (!vl::renderMusicSpecimen(space).save(QString::fromLocal8Bit(out))) {
        std::fprintf(stderr, "Cannot write %s\n", out);
        return 1;
    }
    std::printf("%s (%s)\n", out, vl::MusicFont::instance().fontPath().c_str());
    return 0;
}
