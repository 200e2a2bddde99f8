#pragma once

#include <cmath>

namespace platform {

// Sine, cosine and tangent of a float angle in radians that give the same bits on every build.
// The C libraries differ in the last bit of sinf, cosf and tanf (the native build's glibc and
// the WebAssembly build's musl disagree on about one angle in two hundred), and these values
// feed the physics (rotations, the finger's point in the world), so a run would drift apart
// between builds. Computed in double with plain arithmetic only (a two-part reduction by pi/2,
// Taylor polynomials on [-pi/4, pi/4]) and rounded once to float: nearly always the correctly
// rounded value. Beyond 2^20 radians, NaN and infinities fall back to the library.
namespace detail {

struct SinCosDouble {
    double sin;
    double cos;
};

inline SinCosDouble SinCosOf(float angle) {
    const double x = angle;
    if (!(std::fabs(x) < 1048576.0))
        return {std::sin(x), std::cos(x)};
    if (x == 0.0)
        return {x, 1.0};  // keeps the sign of a zero
    constexpr double kTwoOverPi = 6.36619772367581382433e-01;
    // pi/2 in two parts: the first has 33 significant bits, so quadrant * part is exact.
    constexpr double kPiOver2High = 1.57079632673412561417e+00;
    constexpr double kPiOver2Low = 6.07710050650619224932e-11;
    const double quadrant = std::floor(x * kTwoOverPi + 0.5);
    const double r = (x - quadrant * kPiOver2High) - quadrant * kPiOver2Low;
    const double r2 = r * r;
    // Taylor series to r^15 and r^16: the first term left out is below 2^-60 on [-pi/4, pi/4].
    const double sinR =
        r +
        r * r2 *
            (-1.0 / 6 +
             r2 * (1.0 / 120 +
                   r2 * (-1.0 / 5040 +
                         r2 * (1.0 / 362880 + r2 * (-1.0 / 39916800 +
                                                    r2 * (1.0 / 6227020800 +
                                                          r2 * (-1.0 / 1307674368000 +
                                                                r2 * (1.0 / 355687428096000))))))));
    const double cosR =
        1.0 +
        r2 * (-1.0 / 2 +
              r2 * (1.0 / 24 +
                    r2 * (-1.0 / 720 +
                          r2 * (1.0 / 40320 + r2 * (-1.0 / 3628800 +
                                                    r2 * (1.0 / 479001600 +
                                                          r2 * (-1.0 / 87178291200 +
                                                                r2 * (1.0 / 20922789888000))))))));
    switch (static_cast<long long>(quadrant) & 3) {
        case 0:
            return {sinR, cosR};
        case 1:
            return {cosR, -sinR};
        case 2:
            return {-sinR, -cosR};
        default:
            return {-cosR, sinR};
    }
}

}  // namespace detail

inline float Sin(float radians) {
    return static_cast<float>(detail::SinCosOf(radians).sin);
}

inline float Cos(float radians) {
    return static_cast<float>(detail::SinCosOf(radians).cos);
}

inline float Tan(float radians) {
    const detail::SinCosDouble value = detail::SinCosOf(radians);
    return static_cast<float>(value.sin / value.cos);
}

}  // namespace platform
