#pragma once
// Easing curves: pure functions of t in [0, 1] with f(0) = 0 and f(1) = 1.
#include <functional>

namespace eng::ease {

using Curve = std::function<float(float)>;

float linear(float t);
float bounceOut(float t);
float backInOut(float t);
float elasticOut(float t, float period);
float elasticInOut(float t, float period);

// Curves bound to a period, for act::ease.
Curve elasticOutWith(float period);
Curve elasticInOutWith(float period);

}  // namespace eng::ease
