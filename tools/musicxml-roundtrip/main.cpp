// musicxml-roundtrip IN OUT: reads a MusicXML file (.musicxml, .xml or compressed .mxl) into a new score as
// the program opens it and writes the score back as MusicXML (compressed when OUT ends in ".mxl"). What the
// import had to change goes to standard error, one line per kind. OUT ending in ".zar" is written as a
// score file instead (without a document's settings), as tools/print-timing uses it. Exit 1 when the file
// is refused or the export fails. tools/musicxml-compare runs it over a collection and compares the notes.
#include "interchange/musicxml/MusicXmlExporter.h"
#include "score/Score.h"
#include "score/ScoreFile.h"

#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: musicxml-roundtrip IN OUT\n");
        return 2;
    }
    // Layout measures texts: fonts, never a display.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    CScore score;
    CString message;
    const bool read = score.ImportMusicXml(CString(argv[1]), nullptr, message);
    if (!message.IsEmpty())
        std::fprintf(stderr, "%s\n", message.c_str());
    if (!read)
        return 1;
    const std::string out = argv[2];
    if (out.size() > 4 && out.compare(out.size() - 4, 4, ".zar") == 0) {
        if (vl::writeScoreFile(score, CString(argv[2]), message))
            return 0;
        std::fprintf(stderr, "%s: %s\n", argv[2], message.c_str());
        return 1;
    }
    bool ok = true;
    for (int part = 0; part < score.GetPartCount(); ++part) {
        CMusicXmlExporter exporter(&score, CString(argv[2]));
        ok = exporter.ExportPart(nullptr, part) && ok;
    }
    if (!ok)
        std::fprintf(stderr, "%s: the export failed\n", argv[2]);
    return ok ? 0 : 1;
}
