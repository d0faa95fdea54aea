#include "recognition/text/TextRecognizer.h"

void CTextRecognizer::RecognizePageText(TRecogPageJob&, TStaveBlock&, IProgressSink*)
{
    m_words.clear();
}

void CTextRecognizer::RecognizeRemainingText(CPageLocalizer&) {}
