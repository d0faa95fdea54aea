#pragma once
// CTextStylesCommand: runs the "Text style" dialog on a copy of a score's style set and applies the
// result as one undo step, "Change text styles": texts of deleted styles go to style 0, the set changes,
// and the selected texts take the chosen style.

class CScore;
class CUndoTransaction;

class CTextStylesCommand
{
public:
    void Init(CScore* score, CUndoTransaction* transaction)
    {
        m_score = score;
        m_transaction = transaction;
    }
    // The score index of the style current at OK (-1 when none was), or -1 after Cancel.
    int Run(int current, bool locked);

private:
    CScore* m_score = nullptr;
    CUndoTransaction* m_transaction = nullptr;
};
