#include "engine/easing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using eng::ease::Curve;

struct NamedCurve {
    std::string name;
    Curve f;
};

std::vector<NamedCurve> allCurves() {
    return {
        {"linear", eng::ease::linear},
        {"bounceOut", eng::ease::bounceOut},
        {"backInOut", eng::ease::backInOut},
        {"elasticOut 0.3", eng::ease::elasticOutWith(0.3f)},
        {"elasticOut 0.45", eng::ease::elasticOutWith(0.45f)},
        {"elasticInOut 0.3", eng::ease::elasticInOutWith(0.3f)},
        {"elasticInOut 0.45", eng::ease::elasticInOutWith(0.45f)},
        // No usable period: must still be a curve, not NaN.
        {"elasticOut 0", eng::ease::elasticOutWith(0.f)},
        {"elasticInOut -1", eng::ease::elasticInOutWith(-1.f)},
    };
}

// Eased actions must land exactly on their targets, and stray inputs must not escape [0, 1].
TEST(Easing, EndpointsAreExactAndInputsAreClamped) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const auto& c : allCurves()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.f(0.f), 0.f);
        EXPECT_EQ(c.f(1.f), 1.f);
        EXPECT_EQ(c.f(-0.5f), 0.f);
        EXPECT_EQ(c.f(1.5f), 1.f);
        EXPECT_EQ(c.f(nan), 0.f);
        for (int i = 1; i < 100; ++i) EXPECT_TRUE(std::isfinite(c.f(i / 100.f))) << "t=" << i / 100.f;
    }
}

TEST(Easing, KnownInteriorPoints) {
    struct Case {
        const char* name;
        Curve f;
        float t;
        float expected;
    };
    const Case cases[] = {
        {"linear", eng::ease::linear, 0.3f, 0.3f},
        // bounce: the first parabola, then the tops of the bounces touch 1, the first bounce dips to 0.75
        {"bounce first drop", eng::ease::bounceOut, 0.2f, 7.5625f * 0.04f},
        {"bounce 1st touch", eng::ease::bounceOut, 1.f / 2.75f, 1.f},
        {"bounce 1st dip", eng::ease::bounceOut, 1.5f / 2.75f, 0.75f},
        {"bounce mid", eng::ease::bounceOut, 0.5f, 0.765625f},
        {"bounce 2nd touch", eng::ease::bounceOut, 2.f / 2.75f, 1.f},
        {"bounce 2nd dip", eng::ease::bounceOut, 2.25f / 2.75f, 0.9375f},
        {"bounce 3rd touch", eng::ease::bounceOut, 2.5f / 2.75f, 1.f},
        {"bounce last dip", eng::ease::bounceOut, 2.625f / 2.75f, 0.984375f},
        // back in-out with overshoot 1.70158 * 1.525
        {"back quarter", eng::ease::backInOut, 0.25f, -0.0996818f},
        {"back half", eng::ease::backInOut, 0.5f, 0.5f},
        {"back three quarters", eng::ease::backInOut, 0.75f, 1.0996818f},
        // elastic out: crosses 1 a quarter period in, peaks at 1 + 2^(-10 t) half a period in
        {"elasticOut crossing", [](float t) { return eng::ease::elasticOut(t, 0.3f); }, 0.075f, 1.f},
        {"elasticOut peak", [](float t) { return eng::ease::elasticOut(t, 0.3f); }, 0.15f, 1.3535534f},
        {"elasticOut period 0.6", [](float t) { return eng::ease::elasticOut(t, 0.6f); }, 0.3f, 1.125f},
        // elastic in-out: half way at the middle, first overshoot peak a half period after it
        {"elasticInOut middle", [](float t) { return eng::ease::elasticInOut(t, 0.3f); }, 0.5f, 0.5f},
        {"elasticInOut peak", [](float t) { return eng::ease::elasticInOut(t, 0.3f); }, 0.575f, 1.1767767f},
        {"elasticInOut early", [](float t) { return eng::ease::elasticInOut(t, 0.3f); }, 0.25f, -0.0078125f},
    };
    for (const auto& c : cases) EXPECT_NEAR(c.f(c.t), c.expected, 2e-5f) << c.name << " at " << c.t;
}

TEST(Easing, ShapeOfTheCurves) {
    constexpr int n = 2000;
    // Bounce out: a rise to 1, then three bounces that fall from 1 and rise back to it.
    constexpr float w = 2.75f;
    const float rising[][2] = {{0.f, 1.f / w}, {1.5f / w, 2.f / w}, {2.25f / w, 2.5f / w}, {2.625f / w, 1.f}};
    const float falling[][2] = {{1.f / w, 1.5f / w}, {2.f / w, 2.25f / w}, {2.5f / w, 2.625f / w}};
    auto inside = [](float t, const float(&r)[2]) { return t >= r[0] && t <= r[1]; };
    float backMin = 0.f;
    for (int i = 1; i <= n; ++i) {
        const float t = float(i) / n, tp = float(i - 1) / n;
        SCOPED_TRACE(t);
        EXPECT_GT(eng::ease::linear(t), eng::ease::linear(tp));

        const float b = eng::ease::bounceOut(t), bp = eng::ease::bounceOut(tp);
        EXPECT_GE(b, 0.f);
        EXPECT_LE(b, 1.f + 1e-6f);
        for (const auto& r : rising) {
            if (inside(tp, r) && inside(t, r)) {
                EXPECT_GE(b, bp - 1e-6f);
            }
        }
        for (const auto& r : falling) {
            if (inside(tp, r) && inside(t, r)) {
                EXPECT_LE(b, bp + 1e-6f);
            }
        }

        // Back in-out is point-symmetric about the middle and dips about 10% below 0.
        EXPECT_NEAR(eng::ease::backInOut(1.f - t), 1.f - eng::ease::backInOut(t), 1e-5f);
        backMin = std::min(backMin, eng::ease::backInOut(t));

        // Elastic out stays within its decaying envelope; in-out is point-symmetric.
        for (float p : {0.3f, 0.45f}) {
            EXPECT_LE(std::abs(eng::ease::elasticOut(t, p) - 1.f), std::pow(2.f, -10.f * t) + 1e-5f);
            EXPECT_NEAR(eng::ease::elasticInOut(1.f - t, p), 1.f - eng::ease::elasticInOut(t, p), 1e-5f);
        }
    }
    EXPECT_NEAR(backMin, -0.1001514f, 1e-4f);
}

TEST(Easing, BindersCarryTheirPeriod) {
    const Curve out3 = eng::ease::elasticOutWith(0.3f), out6 = eng::ease::elasticOutWith(0.6f);
    const Curve inOut3 = eng::ease::elasticInOutWith(0.3f);
    for (float t : {0.1f, 0.37f, 0.8f}) {
        EXPECT_EQ(out3(t), eng::ease::elasticOut(t, 0.3f));
        EXPECT_EQ(out6(t), eng::ease::elasticOut(t, 0.6f));
        EXPECT_EQ(inOut3(t), eng::ease::elasticInOut(t, 0.3f));
    }
    EXPECT_NE(out3(0.1f), out6(0.1f));
}

}  // namespace
