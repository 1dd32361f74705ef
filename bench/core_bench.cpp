// Time per camera of the pieces a batch run spends its time in.
#include <benchmark/benchmark.h>

#include "calc/calc_core.h"
#include "calc/precise_orientation.h"
#include "calc/view_orientation.h"
#include "geometry/correctly_rounded.h"
#include "geometry/format_number.h"
#include "geometry/vector3.h"

#include <cmath>
#include <random>
#include <vector>

namespace {

// The Update of the window: parse three texts, rewrite them, solve, format, build the line.
void BM_ComputeOrientationAndLine(benchmark::State& state) {
    // One calculator is reused across iterations. Its three texts are set again inside the loop
    // because the timed Update rewrites them, so each pass starts from the same input.
    CCalcCore calc;
    for (auto _ : state) {
        calc.m_strPosition = "3.25 -4.5 10";
        calc.m_strTarget = "0 1.5 -2";
        calc.m_strUp = "0.1 1 0";
        calc.ComputeOrientation();
        calc.BuildResult();
        // DoNotOptimize on the line keeps the compiler from discarding work whose result is
        // otherwise unused.
        benchmark::DoNotOptimize(calc.m_strResult.data());
    }
}
BENCHMARK(BM_ComputeOrientationAndLine);

void BM_ViewOrientation(benchmark::State& state) {
    // This is the same camera as the Update benchmark and the precise solver below, so the three
    // timings compare like with like.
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
        // Clearing keeps the string's buffer in practice, so after the first pass the timing is
        // mostly formatting rather than allocation.
        text.clear();
        AppendNumber(text, -0.48112522432468824);
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(BM_FormatNumber);

void BM_ParseVector(benchmark::State& state) {
    CVector3 v;
    // Commas between the numbers exercise Parse's separator handling as well as the number
    // reading.
    for (auto _ : state) benchmark::DoNotOptimize(v.Parse("3.25, -4.5, 10.125"));
}
BENCHMARK(BM_ParseVector);

// Our correctly rounded functions beside the C library's, per call, over 4096 arguments of the
// ranges the calculator passes: half angles in [0, pi/2], cosines in [-1, 1].
std::vector<double> Arguments(double low, double high) {
    // A fixed seed makes every run time the same 4096 arguments, so results compare across builds.
    std::mt19937_64 random(4096);
    std::uniform_real_distribution<double> pick(low, high);
    std::vector<double> values(4096);
    for (double& v : values) v = pick(random);
    return values;
}

template <class Function>
void TimePerCall(benchmark::State& state, const std::vector<double>& arguments, Function f) {
    std::size_t i = 0;
    // Masking with 4095 wraps over the 4096 arguments: call 4096 reads arguments[0]. The mask
    // equals a modulo only because 4096 is a power of two.
    for (auto _ : state) benchmark::DoNotOptimize(f(arguments[i++ & 4095]));
}

const std::vector<double> kHalfAngles = Arguments(0.0, 1.5707963267948966);
const std::vector<double> kCosines = Arguments(-1.0, 1.0);

void BM_SinOurs(benchmark::State& s) { TimePerCall(s, kHalfAngles, [](double x) { return cr::sin(x); }); }
void BM_SinLibm(benchmark::State& s) { TimePerCall(s, kHalfAngles, [](double x) { return std::sin(x); }); }
void BM_SinCosOurs(benchmark::State& s) {
    // Adding sin and cos uses both results, so neither can be optimized away. The C library side
    // does the same with two separate calls.
    TimePerCall(s, kHalfAngles, [](double x) { const cr::SinAndCos b = cr::sincos(x); return b.sin + b.cos; });
}
void BM_SinCosLibm(benchmark::State& s) {
    TimePerCall(s, kHalfAngles, [](double x) { return std::sin(x) + std::cos(x); });
}
void BM_AcosOurs(benchmark::State& s) { TimePerCall(s, kCosines, [](double x) { return cr::acos(x); }); }
void BM_AcosLibm(benchmark::State& s) { TimePerCall(s, kCosines, [](double x) { return std::acos(x); }); }
// With x fixed at 0.6, a positive value, every result lies in (-pi/2, pi/2) while y sweeps [-1,
// 1].
void BM_Atan2Ours(benchmark::State& s) { TimePerCall(s, kCosines, [](double x) { return cr::atan2(x, 0.6); }); }
void BM_Atan2Libm(benchmark::State& s) { TimePerCall(s, kCosines, [](double x) { return std::atan2(x, 0.6); }); }
// The benchmarks are registered in pairs, so each of ours is reported next to the C library's.
BENCHMARK(BM_SinOurs);
BENCHMARK(BM_SinLibm);
BENCHMARK(BM_SinCosOurs);
BENCHMARK(BM_SinCosLibm);
BENCHMARK(BM_AcosOurs);
BENCHMARK(BM_AcosLibm);
BENCHMARK(BM_Atan2Ours);
BENCHMARK(BM_Atan2Libm);

}  // namespace
