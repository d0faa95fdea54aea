// Feeds arbitrary bytes to the NIFF importer into a score in memory; an imported score is saved and
// read back, and must read again.
// Seeds: fuzz/corpus/NiffImport (files the tests' NIFF writer makes: a guitar staff with a little of every
// chunk, with long string offsets, and two staves over two pages).

#include "elements/UndoTransaction.h"
#include "interchange/niff/NiffImport.h"
#include "score/Score.h"
#include "score/ScoreFile.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<BYTE> bytes(data, data + size);
    CScore score;
    std::uint32_t ids = 1;
    bool imported = false;
    {
        CUndoTransaction transaction(nullptr, nullptr, &ids);
        CNiffImport importer(score);
        imported = importer.ImportBytes(transaction, bytes, "fuzz.nif");
    }
    if (!imported) {
        if (score.GetPartCount() != 0) {
            std::fprintf(stderr, "a refused file left a part\n");
            std::abort();
        }
        return 0;
    }
    char path[] = "/tmp/fuzz_niffXXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0)
        return 0;
    close(fd);
    CString message;
    if (vl::writeScoreFile(score, path, message) && !vl::readScoreFile(path, nullptr, message)) {
        std::fprintf(stderr, "an imported score does not read again: %s\n", message.c_str());
        std::abort();
    }
    std::remove(path);
    return 0;
}
