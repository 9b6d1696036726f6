// SPDX-License-Identifier: GPL-3.0-or-later
// The as-drawn model against the field solver's converged estimates of
// several corrected designs: the model's error with its constants as they
// are, the two constants fitted to each design alone, and one pair fitted to
// all but the last HOLD designs, with every design's residual; the scale on
// the open ends' fringe to their neighbours is held at NEIGHBOURS throughout
// (0 by default; coupling_study fits it to coupling matrices). Run by hand
// on the output of `farrowick-calc simulate --corrected --mesh fine --json`;
// docs/performance.md records its answer.
// --tap sets the tap conductor's shadow (none, the drawn wire, the solver's
// strip); each --term adds a derived term (wall: the tap wire beside its
// grounded wall; dynamic: the open ends' dynamic loading).
//   calibration_study [--hold N] [--neighbours NEIGHBOURS] [--tap none|wire|strip] [--term wall|dynamic]... F B DEPTH ROD RUN.json [F B DEPTH ROD RUN.json]...
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "TapConductorArgument.h"
#include "correction/Calibration.h"
#include "correction/Correction.h"
#include "correction/LeastSquares.h"

namespace {

using namespace farrowick;

// The runs recorded were of dimensions corrected by the uncalibrated model;
// a run of dimensions corrected otherwise needs these to match it.
constexpr asdrawn::Calibration kRunsCorrectedWith = asdrawn::kStaticModel;

struct Case {
    poles::PoleDesign design;
    correction::Dimensions corrected;
    correction::SolvedBand solved;  // the solver's converged estimates
    std::string name;
};

// The converged estimate where the meshes converge (its spread no larger
// than the last step between meshes), else the finest mesh's own figure: a
// -3 dB width read on a Butterworth's shoulder can wander from mesh to mesh
// and extrapolate to nonsense.
long double Estimate(const nlohmann::json& run, const char* estimate, const char* figure)
{
    const nlohmann::json& meshes = run["meshes"];
    const long double finest = meshes.back()[figure].get<long double>();
    if (!run.contains(estimate) || !run[estimate].is_object() || meshes.size() < 2)
        return finest;
    const long double step = std::fabs(finest - meshes[meshes.size() - 2][figure].get<long double>());
    return run[estimate]["spread"].get<long double>() <= step ? run[estimate]["estimate"].get<long double>() : finest;
}

// F may carry the design's other inputs, F/POLES[/RIPPLE[/screws]]: a
// ripple above 0 for a Chebyshev response, and "screws" for a run of the
// dimensions corrected with the builder's screws in (farrowick-calc's own
// default) rather than out.
Case Read(char** args)
{
    poles::PoleInputs inputs = poles::DefaultInputs();
    std::vector<std::string> parts;
    for (std::string rest = args[0];;) {
        const std::size_t slash = rest.find('/');
        parts.push_back(rest.substr(0, slash));
        if (slash == std::string::npos)
            break;
        rest = rest.substr(slash + 1);
    }
    inputs.centreFrequency = std::strtold(parts[0].c_str(), nullptr);
    if (parts.size() > 1)
        inputs.poles = static_cast<int>(std::strtol(parts[1].c_str(), nullptr, 10));
    if (parts.size() > 2 && std::strtold(parts[2].c_str(), nullptr) > 0) {
        inputs.response = poles::Response::Chebyshev;
        inputs.rippleDb = std::strtold(parts[2].c_str(), nullptr);
    }
    inputs.bandwidth = std::strtold(args[1], nullptr);
    inputs.boxDepth = std::strtold(args[2], nullptr);
    inputs.rodDiameter = std::strtold(args[3], nullptr);
    std::ifstream file(args[4]);
    const nlohmann::json run = nlohmann::json::parse(file);
    Case c{poles::Design(inputs), {}, {}, std::string(args[0]) + " " + args[1] + " " + args[2] + " " + args[3]};
    correction::CorrectionOptions options;
    options.calibration = kRunsCorrectedWith;
    if (parts.size() > 3 && parts[3] == "screws")
        options.screws = correction::kBuildersScrews;
    c.corrected = correction::Correct(c.design, options).corrected;
    c.solved = {Estimate(run, "convergedCentre", "centreMHz"), Estimate(run, "convergedWidth", "widthMHz")};
    return c;
}

double Percent(long double model, long double solver) { return static_cast<double>(100 * (model / solver - 1)); }

void Print(const Case& c, const asdrawn::Calibration& k, const char* what)
{
    const correction::SolvedBand m = correction::ModelBand(c.design, c.corrected, k);
    std::printf("  %-24s %-9s solver %9.3f / %7.3f  model %9.3f / %7.3f  centre %+6.3f %%  width %+6.2f %%\n",
                c.name.c_str(), what, static_cast<double>(c.solved.centreMHz), static_cast<double>(c.solved.widthMHz),
                static_cast<double>(m.centreMHz), static_cast<double>(m.widthMHz), Percent(m.centreMHz, c.solved.centreMHz),
                Percent(m.widthMHz, c.solved.widthMHz));
}

// One pair of constants for the first `count` cases: the centres' and
// widths' log errors, the width weighted by the ratio of its target (5 %)
// to the centre's (0.3 %), least squares.
asdrawn::Calibration FitAll(const std::vector<Case>& cases, std::size_t count, const asdrawn::Calibration& base)
{
    const correction::Residuals misfit = [&](correction::Vector& x) -> std::optional<correction::Vector> {
        // Where the formulas still mean something, as for one run.
        x[0] = std::clamp(x[0], correction::kMinOpenEndScale, correction::kMaxOpenEndScale);
        x[1] = std::clamp(x[1], correction::kMinTapLaunchMm, correction::kMaxTapLaunchMm);
        asdrawn::Calibration k = base;
        k.openEndScale = x[0];
        k.tapLaunchMm = x[1];
        correction::Vector r;
        try {
            for (std::size_t i = 0; i < count; ++i) {
                const correction::SolvedBand m = correction::ModelBand(cases[i].design, cases[i].corrected, k);
                r.push_back(static_cast<double>(std::log(m.centreMHz / cases[i].solved.centreMHz)) / 0.003);
                r.push_back(static_cast<double>(std::log(m.widthMHz / cases[i].solved.widthMHz)) / 0.05);
            }
        } catch (const std::exception&) {
            return std::nullopt;
        }
        return r;
    };
    correction::FitOptions options;
    options.difference = 1e-3;
    const correction::Vector x = correction::LevenbergMarquardt(misfit, {1.0, 0.0}, options);
    asdrawn::Calibration k = base;
    k.openEndScale = x[0];
    k.tapLaunchMm = x[1];
    return k;
}

// A derived term by its study name.
bool AddTerm(asdrawn::Calibration& k, const std::string& name)
{
    if (name == "wall")
        k.tapWireBesideWall = true;
    else if (name == "dynamic")
        k.dynamicEnds = true;
    else
        return false;
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    std::size_t hold = 0;
    asdrawn::Calibration base = asdrawn::kStaticModel;  // each term by --term
    int first = 1;
    for (bool option = true; option && argc - first >= 2;) {
        const std::string name = argv[first];
        if (name == "--hold")
            hold = static_cast<std::size_t>(std::strtoul(argv[first + 1], nullptr, 10));
        else if (name == "--neighbours")
            base.neighbourFringeScale = std::strtod(argv[first + 1], nullptr);
        else if (name == "--term") {
            if (!AddTerm(base, argv[first + 1])) {
                std::fprintf(stderr, "calibration_study: --term takes wall or dynamic\n");
                return 2;
            }
        }
        else if (name == "--tap") {
            const std::optional<asdrawn::TapConductor> named = bench::TapConductorNamed(argv[first + 1]);
            if (!named) {
                std::fprintf(stderr, "calibration_study: --tap takes none, wire or strip\n");
                return 2;
            }
            base.tapConductor = *named;
        }
        else
            option = false;
        if (option)
            first += 2;
    }
    if ((argc - first) < 5 || (argc - first) % 5 != 0) {
        std::fprintf(stderr, "usage: calibration_study [--hold N] [--neighbours NEIGHBOURS] [--tap none|wire|strip] [--term wall|dynamic]... F B DEPTH ROD RUN.json...\n");
        return 2;
    }
    try {
        std::vector<Case> cases;
        for (int k = first; k < argc; k += 5)
            cases.push_back(Read(argv + k));
        if (hold >= cases.size()) {
            std::fprintf(stderr, "calibration_study: nothing left to fit\n");
            return 2;
        }
        std::printf("Uncalibrated (open ends x 1, tap launch 0 mm, neighbours' fringe x %.3f):\n", base.neighbourFringeScale);
        for (const Case& c : cases)
            Print(c, base, "");
        std::printf("With the recorded fit (open ends x %.4f, tap launch %+.3f mm, neighbours' fringe x %.3f):\n",
                    asdrawn::kSolverFit.openEndScale, asdrawn::kSolverFit.tapLaunchMm, asdrawn::kSolverFit.neighbourFringeScale);
        for (const Case& c : cases)
            Print(c, asdrawn::kSolverFit, "");
        std::printf("Each design alone (both constants fitted to its centre and width):\n");
        for (const Case& c : cases) {
            const correction::CalibrationFit f = correction::FitCalibration(c.design, c.corrected, c.solved, base);
            std::printf("  %-24s open ends x %.4f, tap launch %+.3f mm%s\n", c.name.c_str(), f.calibration.openEndScale,
                        f.calibration.tapLaunchMm, f.converged ? "" : " (not converged)");
        }
        const asdrawn::Calibration k = FitAll(cases, cases.size() - hold, base);
        std::printf("Fitted to the first %zu: open ends x %.4f, tap launch %+.3f mm\n", cases.size() - hold,
                    k.openEndScale, k.tapLaunchMm);
        for (std::size_t i = 0; i < cases.size(); ++i)
            Print(cases[i], k, i < cases.size() - hold ? "fitted" : "held out");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "calibration_study: %s\n", e.what());
        return 1;
    }
    return 0;
}
