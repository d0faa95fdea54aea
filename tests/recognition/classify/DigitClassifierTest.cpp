/*
 * Hand-made models with one unit weight per class let the expected digit, italic and jump-sign
 * answers be worked out on paper. Some tests hand a feature vector straight to a classifier.
 * Others run the whole chain: an image is attached to a picture, CGlyphFeatures is pointed at that
 * picture and computed, and the classifier reads the features. The classifiers are given a pointer
 * to the model, so each test keeps its model in a local declared before the classifier.
 */
#include "recognition/classify/DigitClassifier.h"

#include "recognition/classify/GlyphClassifier.h"
#include "recognition/classify/GlyphFeatures.h"
#include "tests/recognition/classify/GlyphTestImages.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {
// Digit k scores bias-free x_k: feature k (scaled by 1) decides; aspect ranges as the shipped table.
vl::TDigitModel digitModel()
{
    // Just ten weights and one envelope column are filled below; the expected scores rely on the
    // other weights starting at zero.
    vl::TDigitModel model;
    for (int i = 0; i < vl::kDigitFeatureCount; ++i)
        model.scales[i] = 1.0;
    // Weights lie in rows of ten, one row per feature and one column per digit. Digit 7 gets index
    // 87, which is row 8, column 7, so feature 8 alone feeds its score.
    for (int k = 0; k < 10; ++k)
        model.weights[(k + 1) * 10 + k] = 1.0;
    const int ranges[10][2] = {{15, 24}, {20, 80}, {12, 25}, {13, 23}, {13, 32},
                               {14, 27}, {15, 18}, {13, 20}, {15, 25}, {16, 23}};
    // The envelope holds two rows per digit, lower bounds in row 2k and upper bounds in row 2k +
    // 1. Only column 0, the aspect, is set: digit 1 has 20 in row 2 and 80 in row 3.
    for (int k = 0; k < 10; ++k) {
        model.envelope[2 * k * kGlyphFeatureCount] = ranges[k][0];
        model.envelope[(2 * k + 1) * kGlyphFeatureCount] = ranges[k][1];
    }
    return model;
}

CVector scores(double aspect, std::initializer_list<std::pair<int, double>> digits)
{
    CVector v(kGlyphFeatureCount);
    // Feature 0 is the aspect, which is why digit d is stored at d + 1, matching the weight rows
    // of digitModel.
    v.SetAt(0, aspect);
    for (auto [digit, score] : digits)
        v.SetAt(digit + 1, score);
    return v;
}

TEST(CDigitClassifier, ScoresPickBestAndSecond)
{
    const vl::TDigitModel model = digitModel();
    CDigitClassifier classifier(&model);
    const struct
    {
        // A digit must score above 0 to count, so empty input and purely negative scores both give
        // -1. With 2, 5 and 8 scoring 1, 3 and 2, digit 5 leads; 8 then displaces 2 as second
        // although it comes after the leader.
        std::initializer_list<std::pair<int, double>> digits;
        int best, second;
    } cases[] = {
        {{}, -1, -1},
        {{{3, -1.0}, {4, -0.5}}, -1, -1},
        {{{7, 2.0}}, 7, -1},
        {{{2, 1.0}, {5, 3.0}, {8, 2.0}}, 5, 8},
        {{{2, 3.0}, {5, 1.0}}, 2, 5},
        {{{4, 1.0}, {6, 1.0}}, 4, 6}, // an equal score does not take the lead
    };
    for (const auto& c : cases) {
        // Starting at -2 shows that ScoreDigits writes the second place even when there is none,
        // since the expected value is then -1.
        int second = -2;
        double best = 0;
        EXPECT_EQ(classifier.ScoreDigits(scores(20, c.digits), &best, &second), c.best);
        EXPECT_EQ(second, c.second);
    }
    // Anything outside 0 to 9 must map to the placeholder, because -1 is a regular result of the
    // scoring.
    EXPECT_EQ(std::string(CDigitClassifier::DigitChar(-1).c_str()), "_");
    EXPECT_EQ(std::string(CDigitClassifier::DigitChar(10).c_str()), "_");
    EXPECT_EQ(std::string(CDigitClassifier::DigitChar(7).c_str()), "7");
}

TEST(CDigitClassifier, AspectBoundsAreWidenedByOne)
{
    const vl::TDigitModel model = digitModel();
    CDigitClassifier classifier(&model);
    // The widened bounds are exclusive. Digit 1 has 20 to 80, so 19.5 and 80.5 pass while 19 and
    // 81 fail; digit 6 starts at 15, so 14.5 passes. The input -1 stays -1 whatever the aspect is.
    const struct
    {
        int digit;
        double aspect;
        int expected;
    } cases[] = {{1, 80, 1},  {1, 80.5, 1}, {1, 81, -1}, {1, 19.5, 1},
                 {1, 19, -1}, {6, 14.5, 6}, {-1, 20, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(classifier.CheckDigitAspect(c.digit, scores(c.aspect, {})), c.expected)
            << c.digit << " " << c.aspect;
}

TEST(CDigitClassifier, RecognizeDigitAddsItsReading)
{
    // A blank glyph scores nothing: "*" with alternatives "_".
    const vl::TDigitModel model = digitModel();
    CDigitClassifier classifier(&model);
    auto image = vl::test::blankImage(10, 20);
    CNormalizedPictureInterface picture;
    picture.AttachAndNormalize(image.get(), RECT{0, 0, 11, 21}, 0, 0);
    CGlyphFeatures features;
    features.SetPicture(&picture);
    features.Compute();
    CGlyphRecordList results;
    int best = -2;
    // The rectangle given here differs from the box the features were computed on: it is only
    // expected back in the record, as the check on rect.left shows.
    EXPECT_EQ(classifier.RecognizeDigit(features, RECT{5, 6, 15, 26}, &results, &best), -1);
    EXPECT_EQ(best, -1);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(std::string(results[0].text.c_str()), "*");
    EXPECT_EQ(std::string(results[0].alternatives.c_str()), "_");
    EXPECT_EQ(results[0].status, 1);
    EXPECT_EQ(results[0].rect.left, 5);

    // A tall bar: feature 1 (the longest vertical run) makes it a "0" by this model; aspect 99 is not.
    auto bar = vl::test::blankImage(4, 60);
    vl::test::fillRect(*bar, 0, 0, 3, 59);
    // The features still refer to the same picture object, so attaching a new image and calling
    // Compute again is enough. Without Compute they would keep the blank glyph's values.
    picture.AttachAndNormalize(bar.get(), RECT{0, 0, 5, 61}, 0, 0);
    features.Compute();
    EXPECT_EQ(classifier.RecognizeDigit(features, RECT{}, &results, &best), -1);
    // The best digit is reported before the aspect check: 0 wins on score, but its aspect range 15
    // to 24 excludes 99, so the return value is -1. The new record is appended after the first
    // one.
    EXPECT_EQ(best, 0);
    EXPECT_EQ(std::string(results[1].text.c_str()), "*");
    EXPECT_EQ(std::string(results[1].alternatives.c_str()), "0");
    EXPECT_EQ(classifier.RecognizeDigit(features, RECT{}, nullptr), -1);
}

TEST(IsItalicGlyph, SkipsFeature146AndScoreZeroIsItalic)
{
    vl::TItalicModel model;
    for (int i = 0; i < vl::kItalicFeatureCount; ++i) {
        model.scales[i] = 1.0;
        model.weights[i] = 1.0;
    }
    // The sum has rho subtracted and the glyph is italic from 0 upwards: 2.0 - 2.0 gives 1, while
    // 1.999 - 2.0 gives 0.
    model.rho = 2.0;
    CVector features(kGlyphFeatureCount);
    features.SetAt(146, 100.0);
    EXPECT_EQ(IsItalicGlyph(features, &model), 0) << "feature 146 takes no part";
    features.SetAt(147, 2.0); // weight index 146
    EXPECT_EQ(IsItalicGlyph(features, &model), 1) << "a score of exactly 0";
    features.SetAt(147, 1.999);
    EXPECT_EQ(IsItalicGlyph(features, &model), 0);
    // Feature 0 is itself 0 here, yet its offset still counts: 1.999 + 0.001 reaches rho again.
    model.offsets[0] = 0.001; // offsets enter each scaled feature
    EXPECT_EQ(IsItalicGlyph(features, &model), 1);
}

TEST(TGlyphClassifier, BestClassAboveZeroOrFailure)
{
    // Class c scores feature c + 1 (the longest run in each direction) minus 10.
    vl::TThreeClassModel model;
    std::memcpy(model.labels, vl::kJumpSignLabels, 3);
    model.failure = vl::kJumpSignFailure;
    for (int i = 0; i < kGlyphFeatureCount; ++i)
        model.scales[i] = 1.0;
    for (int c = 0; c < 3; ++c) {
        // The same layout as for digits, with rows of three: class 1 uses index 7, which is row 2,
        // column 1.
        model.weights[(c + 1) * 3 + c] = 1.0;
        model.biases[c] = 10.0;
    }
    CJumpSignClassifier classifier(&model);
    auto vertical = vl::test::blankImage(8, 30);
    vl::test::fillRect(*vertical, 3, 0, 4, 29);
    EXPECT_EQ(classifier.Classify(vertical.get()), 'C');
    EXPECT_EQ(classifier.GetFeatures().GetAt(1), 64.0) << "the picture stretches the whole image";
    auto horizontal = vl::test::blankImage(30, 8);
    vl::test::fillRect(*horizontal, 0, 3, 29, 4);
    EXPECT_EQ(classifier.Classify(horizontal.get()), 'S');
    // All runs of a blank picture are 0, so each class scores 0 - 10 and none rises above zero,
    // which leaves the failure label.
    auto blank = vl::test::blankImage(10, 10);
    EXPECT_EQ(classifier.Classify(blank.get()), '0');

    // A missing table answers '0', never the space that grace-note callers take as a grace note.
    EXPECT_EQ(TGlyphClassifier(nullptr, ' ').Classify(vertical.get()), '0');
}
} // namespace
