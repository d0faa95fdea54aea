#pragma once
// The small three-class linear classifiers of symbol recognition over the 183 features of a whole
// small image stretched to the grid: grace notes ('0' none, '1' plain, '2' slashed; ' ' undecided) and
// jump signs ('C' coda, 'S' segno, '0' other; '0' undecided).

#include "recognition/classify/ClassifierModels.h"
#include "recognition/classify/GlyphFeatures.h"
#include "recognition/classify/Vector.h"

class TGlyphClassifier : public CNormalizedPictureInterfaceOld
{
public:
    // Without a model every glyph is '0' (no grace note, no jump sign).
    TGlyphClassifier(const vl::TThreeClassModel* model, char failure);

    // The label of the best class scoring above 0, else the failure label. Ink is the image's set pixels.
    char Classify(const CImage* region);
    double GetBestScore() const { return m_bestScore; }
    int GetSecondClass() const { return m_secondClass; }
    const CVector& GetFeatures() const { return m_raw; }

private:
    CGlyphFeatures m_features;
    const vl::TThreeClassModel* m_model;
    char m_failure;
    CVector m_raw{kGlyphFeatureCount};
    CVector m_scaled{kGlyphFeatureCount};
    double m_bestScore = 0.0;
    int m_secondClass = -1;
};

class CGraceNoteClassifier : public TGlyphClassifier
{
public:
    explicit CGraceNoteClassifier(const vl::TThreeClassModel* model = nullptr);
};

class CJumpSignClassifier : public TGlyphClassifier
{
public:
    explicit CJumpSignClassifier(const vl::TThreeClassModel* model = nullptr);
};
