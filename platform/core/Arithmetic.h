#pragma once
// Small integer helpers shared by the model and the shell.

// a x b divided by their greatest common divisor; 0 when either is 0. The product never overflows: the
// quotient is taken first in 64 bits and the result saturates at the limits of int.
int LeastCommonMultiple(int a, int b);
