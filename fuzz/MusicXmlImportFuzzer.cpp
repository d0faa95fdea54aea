// Imports arbitrary bytes as a MusicXML file into a score in memory (no windows), lays it out, then saves
// the score and reads it back: an import that succeeds must give a score that the score file keeps.
// Seeds: tests/data/musicxml/*.xml; dictionary: fuzz/MusicXmlImport.dict (element and attribute names).
//   build/fuzz/bin/fuzz_MusicXmlImport -dict=fuzz/MusicXmlImport.dict -max_total_time=600 CORPUS
//   tests/data/musicxml

#include "elements/UndoTransaction.h"
#include "interchange/musicxml/MusicXmlImport.h"
#include "score/Score.h"
#include "score/ScoreFile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    auto score = std::make_unique<CScore>();
    bool ok = false;
    {
        CUndoTransaction transaction(nullptr, nullptr, score->GetIdCounter());
        transaction.SetScoreOverride(score.get());
        CMusicXmlImport importer(score.get(), nullptr);
        ok = importer.ImportBuffer(&transaction, reinterpret_cast<const char*>(data), size, "fuzz.xml");
        if (!ok && importer.GetErrorMessage().IsEmpty()) {
            std::fprintf(stderr, "a refused import without a message\n");
            std::abort();
        }
    }
    if (!ok)
        return 0;
    score->Repaginate(nullptr);
    static const std::string path = "/tmp/fuzz_MusicXmlImport_" + std::to_string(getpid()) + ".zar";
    CString message;
    if (!vl::writeScoreFile(*score, path.c_str(), message)) {
        std::fprintf(stderr, "an imported score was not saved: %s\n", message.c_str());
        std::abort();
    }
    std::unique_ptr<CScore> again = vl::readScoreFile(path.c_str(), nullptr, message);
    if (!again || again->GetPartCount() != score->GetPartCount()) {
        std::fprintf(stderr, "a saved import did not load again: %s\n", message.c_str());
        std::abort();
    }
    std::remove(path.c_str());
    return 0;
}
