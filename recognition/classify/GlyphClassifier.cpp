/*
 * Labels a small image by computing its features and scoring three classes linearly. The
 * classifier is itself the picture its feature extractor reads, so the image must be attached
 * before Compute runs. The derived classifiers only choose the table and the failure label.
 */
#include "recognition/classify/GlyphClassifier.h"

TGlyphClassifier::TGlyphClassifier(const vl::TThreeClassModel* model, char failure)
    : m_model(model), m_failure(failure)
{
    m_features.SetPicture(this);
}

char TGlyphClassifier::Classify(const CImage* region)
{
    AttachImage(region);
    m_features.SetPicture(this);
    m_features.Compute();
    int width = 0, height = 0;
    m_features.Collect(kGlyphFeatureCount, m_raw, width, height);
    // Reset before the model check, so a call without a table does not report the previous glyph's
    // score.
    m_bestScore = 0.0;
    m_secondClass = -1;
    // Without its table (the load has logged why) a classifier must not answer its failure label: the
    // grace-note callers take anything but '0' as a grace note.
    if (!m_model)
        return '0';
    for (int i = 0; i < kGlyphFeatureCount; ++i)
        m_scaled.SetAt(i, m_model->scales[i] * m_raw.GetAt(i) + m_model->offsets[i]);
    int best = -1;
    double second = 0.0;
    for (int c = 0; c < 3; ++c) {
        double score = -m_model->biases[c];
        for (int i = 0; i < kGlyphFeatureCount; ++i)
            score += m_scaled.GetAt(i) * m_model->weights[i * 3 + c];
        // Scores of -0.3, 0.4 and 0.1 give class 1 with class 2 second; a runner-up at or below 0
        // is not recorded.
        if (score > m_bestScore) {
            m_secondClass = best;
            second = m_bestScore;
            best = c;
            m_bestScore = score;
        } else if (score > second) {
            m_secondClass = c;
            second = score;
        }
    }
    return best < 0 ? m_failure : m_model->labels[best];
}

CGraceNoteClassifier::CGraceNoteClassifier(const vl::TThreeClassModel* model)
    : TGlyphClassifier(model ? model : vl::GetClassifierModels().GetGraceNotes(), vl::kGraceNoteFailure)
{
}

CJumpSignClassifier::CJumpSignClassifier(const vl::TThreeClassModel* model)
    : TGlyphClassifier(model ? model : vl::GetClassifierModels().GetJumpSigns(), vl::kJumpSignFailure)
{
}
