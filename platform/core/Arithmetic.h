#pragma once
// Small integer helpers shared by the model and the shell.

#include <cstdint>

// The value held to the range of int: sums of values read from files are taken in 64 bits and held.
int ClampToInt(std::int64_t value);

// a x b divided by their greatest common divisor; 0 when either is 0. The product never overflows: the
// quotient is taken first in 64 bits and the result saturates at the limits of int.
int LeastCommonMultiple(int a, int b);

// a x b / c in 64 bits, rounded to the nearest integer with halves away from zero, the way dialog-unit and
// scaling code of the shell expects it. -1 when c is 0 or the result does not fit an int (a -1 that is a
// true result cannot be told apart, as callers of the classic helper know).
int MulDiv(int a, int b, int c);
