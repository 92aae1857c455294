#pragma once
// exp, log and the standard normal distribution function, written out in plain
// IEEE double arithmetic (+, -, *, / and bit operations only). glibc, mingw-w64's
// runtime and WASI's libc each round their own exp and log differently in the last
// bit, and one bit is enough to turn a near tie between two stimuli the other way;
// these give the same bits on every target. Accurate to a few units in the last
// place over the ranges the forced-choice procedure uses; not meant as a general
// replacement for <cmath>.
namespace ponzo::forced_choice {

// e^x; +inf above about 709.78, 0 below about -745.13, NaN for NaN.
double Exp(double x);

// The natural logarithm; -inf at 0, NaN below 0 and for NaN.
double Log(double x);

// u log u for 0 <= u <= 1 (0 at 0), the term of an entropy: from a table of 128
// logarithms and a short series, within 2e-16 of the true value (absolutely) and
// some times faster than u * Log(u), which an expected entropy calls a million
// times over a wide range of stimuli.
double XLogX(double u);

// Phi(x) = P(Z <= x) for a standard normal Z; exactly 0 below -40 and 1 above 40,
// where the true value is far below one unit in the last place of 0 or 1.
double NormalCdf(double x);

}  // namespace ponzo::forced_choice
