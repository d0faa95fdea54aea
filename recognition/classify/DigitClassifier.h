#pragma once
// The digit classifier of the number reader (ten linear scores over the scaled first 69 features and a
// check of the winner's aspect ratio) and the italic glyph test.

#include "recognition/classify/ClassifierModels.h"
#include "recognition/classify/Vector.h"
#include "recognition/text/GlyphRecord.h"

#include <array>

class CGlyphFeatures;

class CDigitClassifier
{
public:
    // The program's digit model unless one is given.
    explicit CDigitClassifier(const vl::TDigitModel* model = nullptr);

    // The best digit (0 to 9, or -1 when no score is above 0), its score and the second best (or -1).
    int ScoreDigits(const CVector& features, double* bestScore = nullptr, int* secondBest = nullptr);
    static CString DigitChar(int index);
    // The index when the glyph's aspect ratio fits that digit, else -1.
    int CheckDigitAspect(int index, const CVector& features) const;
    // The digit of the highest score of the last ScoreDigits, above 0 or not, when it leads every other
    // digit's score by `lead`; else -1.
    int LeadingDigit(double lead) const;
    // Collects the features of the computed glyph, adds its reading to `results` when given and answers
    // the accepted digit or -1. `bestIndex` names the digit the glyph is nearest to: the best, or where no
    // score is above 0 the one that clearly leads (-1 for none).
    int RecognizeDigit(CGlyphFeatures& glyph, const RECT& box, CGlyphRecordList* results,
                       int* bestIndex = nullptr);

    const CVector& GetScaledFeatures() const { return m_scaled; }

private:
    const vl::TDigitModel* m_model;
    CVector m_scaled{vl::kDigitFeatureCount};
    std::array<double, 10> m_scores{};
    CVector m_features{kGlyphFeatureCount};
};

// 1 when the glyph is slanted, else 0; 0 without an italic model.
int IsItalicGlyph(const CVector& features, const vl::TItalicModel* model = nullptr);
