// SPDX-License-Identifier: GPL-3.0-or-later
#include "asdrawn/TapShadow.h"

#include <array>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace farrowick::asdrawn {
namespace {

// Gauss-Legendre, 16 nodes on [-1, 1]: the field along the run is smooth,
// steepest at the rod's surface.
constexpr std::array<double, 8> kNodes{0.0950125098376374, 0.2816035507792589, 0.4580167776572274,
                                       0.6178762444026438, 0.7554044083550030, 0.8656312023878318,
                                       0.9445750230732326, 0.9894009349916499};
// Entry k weighs both nodes at plus and minus kNodes[k], so the two tables must keep the same
// order; these eight sum to 1, the full rule to 2.
constexpr std::array<double, 8> kWeights{0.1894506104550685, 0.1826034150449236, 0.1691565193950025,
                                         0.1495959888165767, 0.1246289712555339, 0.0951585116824928,
                                         0.0622535239386479, 0.0271524594117541};

}  // namespace

// Samples every rod's field at 16 points along the run, then integrates the product for each pair
// of rods. The matrix is symmetric with no positive diagonal entry, and a run of zero length gives
// zeros.
Matrix<double> TapShadowInductance(const CrossSection& section, double fromX, double toX, double polarizabilityMm2)
{
    if (!(polarizabilityMm2 >= 0) || !std::isfinite(polarizabilityMm2) || !std::isfinite(fromX) ||
        !std::isfinite(toX) || !(std::min(fromX, toX) >= 0) || !(std::max(fromX, toX) <= section.width))
        throw std::invalid_argument("a tap's shadow needs a run inside the box and a polarizability of 0 or more");
    const std::size_t n = section.rods.size();
    const double middle = (fromX + toX) / 2;
    // The absolute value makes the result independent of the run's direction.
    const double half = std::abs(toX - fromX) / 2;
    std::vector<double> xs;
    for (const double t : kNodes) {
        // Node k lands at indices 2k and 2k + 1, which the sum below relies on. A run from 0 to 10
        // mm starts with 4.525 and 5.475.
        xs.push_back(middle - half * t);
        xs.push_back(middle + half * t);
    }
    // h_i at the nodes: A/m per ampere on rod i.
    std::vector<std::vector<double>> h = MidDepthFieldsPerRod(section, xs);
    // Turns the field of a unit charge into that of a unit current, before any products are taken.
    for (std::vector<double>& field : h) {
        for (double& e : field)
            e *= kVacuumPermittivity;
    }
    Matrix<double> henry(n);
    // For a constant field h the sum is 2 h^2, and half the run's length turns that into h^2 times
    // the length.
    const double scale = -kVacuumPermeability * polarizabilityMm2 * 1e-6 * half * 1e-3;  // m^2, and dx = half dt in m
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = 0; j < n; ++j) {
            double sum = 0;
            for (std::size_t k = 0; k < kNodes.size(); ++k)
                sum += kWeights[k] * (h[i][2 * k] * h[j][2 * k] + h[i][2 * k + 1] * h[j][2 * k + 1]);
            henry(i, j) = scale * sum;
        }
    }
    return henry;
}

}  // namespace farrowick::asdrawn
