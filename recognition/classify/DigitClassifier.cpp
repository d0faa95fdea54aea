/*
 * Reads digits and tests for slant with linear scores over a glyph's feature vector. Scoring
 * leaves the scaled features and the ten scores in the classifier, so the lead check speaks of the
 * last glyph scored, and one object must not score on two threads at once. Full recognition
 * collects the features, scores them and then holds the winner against its aspect range. The slant
 * test keeps no state between calls.
 */
#include "recognition/classify/DigitClassifier.h"

#include "recognition/classify/GlyphFeatures.h"

#include <algorithm>

CDigitClassifier::CDigitClassifier(const vl::TDigitModel* model)
    : m_model(model ? model : vl::GetClassifierModels().GetDigits())
{
}

int CDigitClassifier::ScoreDigits(const CVector& features, double* bestScore, int* secondBest)
{
    // Both bars start at 0, so a digit needs a score above 0 to be best or second. With 0.2, 0.9
    // and 0.5 for digits 0 to 2, digit 1 pushes 0 down to second and 2 then takes that place.
    int best = -1, second = -1;
    double bestValue = 0.0, secondValue = 0.0;
    m_scores.fill(0.0);
    if (m_model && features.GetSize() >= vl::kDigitFeatureCount) {
        for (int i = 0; i < vl::kDigitFeatureCount; ++i)
            m_scaled.SetAt(i, features.GetAt(i) * m_model->scales[i] + m_model->offsets[i]);
        for (int k = 0; k < 10; ++k) {
            double score = -m_model->biases[k];
            for (int i = 0; i < vl::kDigitFeatureCount; ++i)
                score += m_scaled.GetAt(i) * m_model->weights[i * 10 + k];
            m_scores[std::size_t(k)] = score;
            if (score > bestValue) {
                second = best;
                secondValue = bestValue;
                best = k;
                bestValue = score;
            } else if (score > secondValue) {
                second = k;
                secondValue = score;
            }
        }
    }
    if (bestScore)
        *bestScore = bestValue;
    if (secondBest)
        *secondBest = second;
    return best;
}

CString CDigitClassifier::DigitChar(int index)
{
    return index >= 0 && index <= 9 ? CString(char('0' + index)) : CString("_");
}

int CDigitClassifier::CheckDigitAspect(int index, const CVector& features) const
{
    if (index < 0 || index > 9 || !m_model || features.GetSize() < 1)
        return -1;
    const double v = features.GetAt(0);
    const double low = m_model->envelope[2 * index * kGlyphFeatureCount];
    const double high = m_model->envelope[(2 * index + 1) * kGlyphFeatureCount];
    // For the whole-number ratio that Collect delivers, a range of 12 to 20 accepts 12 and 20 and
    // refuses 11 and 21.
    return low - 1 < v && v < high + 1 ? index : -1;
}

int CDigitClassifier::LeadingDigit(double lead) const
{
    if (!m_model)
        return -1;
    const auto first = std::max_element(m_scores.begin(), m_scores.end());
    for (auto it = m_scores.begin(); it != m_scores.end(); ++it)
        if (it != first && *first - *it < lead)
            return -1;
    return int(first - m_scores.begin());
}

int CDigitClassifier::RecognizeDigit(CGlyphFeatures& glyph, const RECT& box, CGlyphRecordList* results,
                                     int* bestIndex)
{
    int width = 0, height = 0, second = -1;
    glyph.Collect(kGlyphFeatureCount, m_features, width, height);
    const int best = ScoreDigits(m_features, nullptr, &second);
    // LilyPond's tablature 3 at a 14 pt staff scores just under 0 and leads the next digit by 0.5.
    constexpr double kClearLead = 0.4;
    // A digit found only by its lead is reported here but not accepted, as the aspect check below
    // still gets `best`, which is then -1.
    if (bestIndex)
        *bestIndex = best >= 0 ? best : LeadingDigit(kClearLead);
    const int accepted = CheckDigitAspect(best, m_features);
    if (results) {
        CGlyphRecord record;
        record.rect = box;
        record.text = accepted >= 0 ? DigitChar(accepted) : CString("*");
        // A refused winner is kept here beside the '*'; '_' means there is no digit to name.
        record.alternatives = DigitChar(accepted >= 0 ? second : best);
        record.status = 1;
        results->push_back(record);
    }
    return accepted;
}

int IsItalicGlyph(const CVector& features, const vl::TItalicModel* model)
{
    if (!model)
        model = vl::GetClassifierModels().GetItalic();
    if (!model || features.GetSize() < kGlyphFeatureCount)
        return 0;
    double score = -model->rho;
    for (int i = 0, j = 0; i < kGlyphFeatureCount; ++i) {
        // From here on j lags i by one: feature 147 uses table entry 146.
        if (i == 146) // the right profile's fourth value takes no part
            continue;
        score += (model->scales[j] * features.GetAt(i) + model->offsets[j]) * model->weights[j];
        ++j;
    }
    return score >= 0.0 ? 1 : 0;
}
