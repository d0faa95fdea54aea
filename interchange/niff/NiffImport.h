#pragma once
// CNiffImport: turns one NIFF file into a new part of a score. The file is read, indexed and validated
// before the score is touched, so a refused file adds nothing; the first pass makes one measure column
// per NIFF system with the staves' geometry and the page templates, the second splits the columns at
// their barlines.

#include "interchange/niff/NiffRead.h"
#include "platform/core/String.h"

#include <cstdint>
#include <memory>
#include <vector>

class CPart;
class CScore;
class CUndoTransaction;
class IQuestionSink;
class IScoreHost;
class CNiffScoreBuilder;

class CNiffImport
{
public:
    // The score's import hook: the file as a new part, without undo, ids from the document's counter; the
    // score is laid out again after a successful import. False, nothing added, when the file is refused.
    static bool ImportFile(CScore& score, IScoreHost* document, const CString& path,
                           IQuestionSink* questions);

    explicit CNiffImport(CScore& score, IQuestionSink* questions = nullptr);
    // Finishes the new part when there is one.
    ~CNiffImport();
    CNiffImport(const CNiffImport&) = delete;
    CNiffImport& operator=(const CNiffImport&) = delete;

    // True when the file was read, validated and its part added; false after a failure, shown through the
    // question sink. ImportBytes takes the file's bytes (path only names it in the messages).
    bool Import(CUndoTransaction& transaction, const CString& path);
    bool ImportBytes(CUndoTransaction& transaction, const std::vector<BYTE>& bytes, const CString& path);

    const CNiffRead& GetReader() const { return m_reader; }
    CPart* GetPart() const { return m_part; }
    // The page scale (score units per file unit) of the file's units.
    static int PageScale(int standardUnit, int absoluteUnits);

private:
    bool run(CUndoTransaction& transaction);
    bool validate();
    void readPartsAndInfo();
    void importFonts();
    void convert();
    void readPage(int cursor);
    void readSystemLayout(int cursor);
    void readStaffLayout(int cursor);
    bool importBarlines(int cursor);
    NiffRect scaled(const NiffRect& rect) const;
    void report(int code);

    CString m_path;
    CNiffRead m_reader;
    CScore& m_score;
    IQuestionSink* m_questions;
    CPart* m_part = nullptr;
    std::unique_ptr<CNiffScoreBuilder> m_builder;
    std::vector<int> m_fontMap;
    int m_pageScale = 1;
};
