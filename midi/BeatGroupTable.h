#pragma once
// How many beats of a time signature form one group when notes are grouped by beats (beaming): six-eight
// groups by three eighths, four-four by single quarters.

// The explicit entry for the signature, else the denominator's default, else 2. Without a time signature
// callers ask for 4/4.
int GetBeatGroupSize(int numerator, int denominator);

// The table is constant data; emptying it at program end has nothing to do.
void ClearBeatGroupTable();
