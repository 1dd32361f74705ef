// Time per camera of the pieces a batch run spends its time in.
#include <benchmark/benchmark.h>

#include "calc/calc_core.h"
#include "calc/precise_orientation.h"
#include "calc/view_orientation.h"
#include "geometry/format_number.h"
#include "geometry/vector3.h"

namespace {

// The Update of the window: parse three texts, rewrite them, solve, format, build the line.
void BM_ComputeOrientationAndLine(benchmark::State& state) {
    CCalcCore calc;
    for (auto _ : state) {
        calc.m_strPosition = "3.25 -4.5 10";
        calc.m_strTarget = "0 1.5 -2";
        calc.m_strUp = "0.1 1 0";
        calc.ComputeOrientation();
        calc.BuildResult();
        benchmark::DoNotOptimize(calc.m_strResult.data());
    }
}
BENCHMARK(BM_ComputeOrientationAndLine);

void BM_ViewOrientation(benchmark::State& state) {
    const CVector3 position(3.25, -4.5, 10), target(0, 1.5, -2), up(0.1, 1, 0);
    for (auto _ : state) benchmark::DoNotOptimize(ViewOrientation(position, target, up));
}
BENCHMARK(BM_ViewOrientation);

// The same camera through the precise solver, which --digits takes.
void BM_PreciseOrientation(benchmark::State& state) {
    const CVector3 position(3.25, -4.5, 10), target(0, 1.5, -2), up(0.1, 1, 0);
    for (auto _ : state) benchmark::DoNotOptimize(PreciseOrientation(position, target, up));
}
BENCHMARK(BM_PreciseOrientation);

void BM_FormatNumber(benchmark::State& state) {
    std::string text;
    for (auto _ : state) {
        text.clear();
        AppendNumber(text, -0.48112522432468824);
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(BM_FormatNumber);

void BM_ParseVector(benchmark::State& state) {
    CVector3 v;
    for (auto _ : state) benchmark::DoNotOptimize(v.Parse("3.25, -4.5, 10.125"));
}
BENCHMARK(BM_ParseVector);

}  // namespace
