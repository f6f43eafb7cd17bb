// What each step of a scheme's evaluator computes, by name, for the worked
// calculation (Explain.h). Plain C++; no Qt.
#pragma once

#include <string>
#include <vector>

namespace tarnela {

// One linear interpolation: the value's name, "V(A; B1)", from the query x
// between the nodes x1 and x2 with the values y1 and y2 there.
struct StepNames {
    std::string name, x, x1, x2, y1, y2;
};

namespace detail {
// Each scheme's steps in its evaluator's order, as the scheme's row holds them.
std::vector<StepNames> Steps10();
std::vector<StepNames> Steps11();
std::vector<StepNames> Steps20();
std::vector<StepNames> Steps21();
std::vector<StepNames> Steps22();
}  // namespace detail

}  // namespace tarnela
