/*
 * Scores a value against weighted trapezoids and narrows rectangles to 16 bits, keeping no state
 * between calls.
 */
#include "recognition/symbols/FuzzyScore.h"

#include <cstdint>

double FuzzyRuleScore(TFuzzyRule* rules, int n)
{
    if (!rules || n < 1)
        return 0.0;
    double sum = 0.0, weights = 0.0;
    for (int i = 0; i < n - 1; ++i) {
        TFuzzyRule& r = rules[i];
        const double x = r.value;
        double m = 0.0;
        // With feet 2 and 10 and shoulders 4 and 8, a value of 3.5 gives (3.5 - 2) / (4 - 2) =
        // 0.75. A slope narrower than 0.00001 gives 0.5 instead of dividing by almost nothing.
        if (x < r.lowFoot || x > r.highFoot)
            m = 0.0;
        else if (r.lowShoulder <= x && x <= r.highShoulder)
            m = 1.0;
        else if (x < r.lowShoulder)
            m = r.lowShoulder - r.lowFoot < 0.00001 ? 0.5 : (x - r.lowFoot) / (r.lowShoulder - r.lowFoot);
        else
            m = r.highFoot - r.highShoulder < 0.00001 ? 0.5
                                                      : (r.highFoot - x) / (r.highFoot - r.highShoulder);
        r.membership = m;
        sum += r.weight * m;
        weights += r.weight;
    }
    // With n == 1 the loop scores nothing, so 0 is written into that single rule.
    const double score = weights > 0.00001 ? sum / weights : 0.0;
    rules[n - 1].value = score;
    rules[n - 1].membership = score;
    return score;
}

void Rect32To16(TRect16& out, const TRect32& in)
{
    out.left = std::int16_t(in.left & 0xffff);
    out.top = std::int16_t(in.top & 0xffff);
    out.right = std::int16_t(in.right & 0xffff);
    out.bottom = std::int16_t(in.bottom & 0xffff);
}
