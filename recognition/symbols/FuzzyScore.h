#pragma once
// Small shared helpers of the symbol localizers: the weighted trapezoid membership score of a rule set
// and the 16-bit form of a rectangle.

#include "recognition/driver/Rect16.h"

struct TFuzzyRule
{
    double weight = 0.0;
    double lowFoot = 0.0, highFoot = 0.0;         // membership 0 outside [lowFoot, highFoot]
    double lowShoulder = 0.0, highShoulder = 0.0; // membership 1 inside [lowShoulder, highShoulder]
    double value = 0.0;
    double membership = 0.0;
};

// Rules 0..n-2 are scored (each membership written back); the weighted mean of their memberships is
// written into the value and membership of rule n-1 and returned. 0 without weight or with n < 1.
double FuzzyRuleScore(TFuzzyRule* rules, int n);

// The low 16 bits of each value.
void Rect32To16(TRect16& out, const TRect32& in);
