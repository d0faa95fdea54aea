#pragma once
// The page's text recognizer as the symbol stage holds it: made for the page result at the start of the
// stage, it runs the text pass before the symbol passes and the one after them. The word reader is not
// part of the program yet: both passes read no word, so the result list stays empty.

#include "platform/core/String.h"
#include "recognition/driver/Rect16.h"

#include <vector>

class CPageLocalizer;
class CRecogPageResult;
class IProgressSink;
struct TRecogPageJob;
struct TStaveBlock;

struct TRecognizedWord
{
    TRect32 rect;
    CString text;
};

class CTextRecognizer
{
public:
    explicit CTextRecognizer(CRecogPageResult* owner) : m_owner(owner) {}
    CRecogPageResult* Owner() const { return m_owner; }
    void RecognizePageText(TRecogPageJob& job, TStaveBlock& block, IProgressSink* progress);
    void RecognizeRemainingText(CPageLocalizer& localizer);
    const std::vector<TRecognizedWord>& GetResultList() const { return m_words; }

private:
    CRecogPageResult* m_owner = nullptr;
    std::vector<TRecognizedWord> m_words;
};
