// SPDX-License-Identifier: GPL-3.0-or-later
#include "builtfilter/NearbySections.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>

namespace farrowick::builtfilter {
namespace {

using asdrawn::CrossSection;
using asdrawn::Matrix;

// The differences' step, mm.
constexpr double kStepMm = 0.1;
// A deviation of more than this share of its gap is solved.
constexpr double kShareOfGap = 1.0 / 16;

CrossSection DrawnSection(const geometry::FilterGeometry& g)
{
    CrossSection section{static_cast<double>(g.insideLength), static_cast<double>(g.depth), {}};
    for (const geometry::Rod& rod : g.rods)
        section.rods.push_back({static_cast<double>(rod.x), static_cast<double>(rod.diameter) / 2});
    return section;
}

// The gaps surface to surface: the left end wall to the first rod, rod to
// rod, the last rod to the right end wall, a rod to either cover; then the
// rods' radius. None for rods out of order or of more than one radius.
std::optional<std::vector<double>> VariablesOf(const CrossSection& s)
{
    if (s.rods.empty())
        return std::nullopt;
    const double r = s.rods.front().radius;
    std::vector<double> v;
    double edge = 0;  // of the metal to the left
    for (const asdrawn::SectionRod& rod : s.rods) {
        if (rod.radius != r || !(rod.x - r > edge))
            return std::nullopt;
        v.push_back(rod.x - r - edge);
        edge = rod.x + r;
    }
    v.push_back(s.width - edge);
    v.push_back(s.depth / 2 - r);
    v.push_back(r);
    return v;
}

CrossSection SectionOf(const std::vector<double>& v)
{
    const std::size_t rods = v.size() - 3;
    const double r = v[rods + 2];
    CrossSection s{0, 2 * (v[rods + 1] + r), {}};
    double edge = 0;
    for (std::size_t i = 0; i < rods; ++i) {
        s.rods.push_back({edge + v[i] + r, r});
        edge += v[i] + 2 * r;
    }
    s.width = edge + v[rods];
    return s;
}

// The pairs of variables whose mixed derivative counts: the gaps on either
// side of a rod, each gap with the covers' and the radius, the covers' with
// the radius.
std::vector<std::pair<std::size_t, std::size_t>> CoupledPairs(std::size_t variables)
{
    const std::size_t covers = variables - 2;
    const std::size_t radius = variables - 1;
    std::vector<std::pair<std::size_t, std::size_t>> pairs;
    for (std::size_t a = 0; a < covers; ++a) {
        if (a + 1 < covers)
            pairs.emplace_back(a, a + 1);
        pairs.emplace_back(a, covers);
        pairs.emplace_back(a, radius);
    }
    pairs.emplace_back(covers, radius);
    return pairs;
}

// sum of weight times matrix
Matrix<double> Sum(std::initializer_list<std::pair<double, const Matrix<double>*>> terms)
{
    Matrix<double> m(terms.begin()->second->n);
    for (const auto& [weight, matrix] : terms) {
        for (std::size_t k = 0; k < m.a.size(); ++k)
            m.a[k] += weight * matrix->a[k];
    }
    return m;
}

Matrix<double> Moved(const std::vector<double>& at, std::initializer_list<std::pair<std::size_t, double>> moves)
{
    std::vector<double> v = at;
    for (const auto& [j, by] : moves)
        v[j] += by;
    return asdrawn::CapacitanceMatrix(SectionOf(v));
}

}  // namespace

NearbySections::NearbySections(const geometry::FilterGeometry& drawn) : drawn_(DrawnSection(drawn)) {}

std::vector<std::size_t> NearbySections::DrawnRods(const CrossSection& section) const
{
    std::vector<std::size_t> rods;
    for (const asdrawn::SectionRod& rod : section.rods) {
        const auto nearest = std::min_element(drawn_.rods.begin(), drawn_.rods.end(), [&rod](const auto& a, const auto& b) {
            return std::abs(a.x - rod.x) < std::abs(b.x - rod.x);
        });
        const std::size_t i = static_cast<std::size_t>(nearest - drawn_.rods.begin());
        if (nearest == drawn_.rods.end() || (!rods.empty() && i <= rods.back()))
            return {};
        rods.push_back(i);
    }
    return rods;
}

const std::optional<NearbySections::Expansion>& NearbySections::ExpansionOf(const std::vector<std::size_t>& rods) const
{
    std::shared_ptr<Slot> slot;
    {
        const std::lock_guard lock(mutex_);
        std::shared_ptr<Slot>& known = slots_[rods];
        if (!known)
            known = std::make_shared<Slot>();
        slot = known;
    }
    std::call_once(slot->once, [&] {
        CrossSection drawn{drawn_.width, drawn_.depth, {}};
        for (const std::size_t i : rods)
            drawn.rods.push_back(drawn_.rods[i]);
        Expansion e;
        e.at = *VariablesOf(drawn);
        if (*std::min_element(e.at.begin(), e.at.end()) < 2 * kStepMm)
            return;  // too tight for the steps: solved each time
        const double h = kStepMm;
        e.matrix = asdrawn::CapacitanceMatrix(drawn);
        std::vector<Matrix<double>> up, down;
        for (std::size_t j = 0; j < e.at.size(); ++j) {
            up.push_back(Moved(e.at, {{j, h}}));
            down.push_back(Moved(e.at, {{j, -h}}));
            e.first.push_back(Sum({{1 / (2 * h), &up[j]}, {-1 / (2 * h), &down[j]}}));
            e.second.push_back(Sum({{1 / (h * h), &up[j]}, {1 / (h * h), &down[j]}, {-2 / (h * h), &e.matrix}}));
        }
        // f(a+, b+) + f(a-, b-) - f(a+) - f(a-) - f(b+) - f(b-) + 2 f = 2 h^2 d2f / da db
        for (const auto& [a, b] : CoupledPairs(e.at.size())) {
            const Matrix<double> both = Moved(e.at, {{a, h}, {b, h}});
            const Matrix<double> neither = Moved(e.at, {{a, -h}, {b, -h}});
            const double w = 1 / (2 * h * h);
            e.mixed.push_back({a, b, Sum({{w, &both}, {w, &neither}, {-w, &up[a]}, {-w, &down[a]}, {-w, &up[b]},
                                          {-w, &down[b]}, {2 * w, &e.matrix}})});
        }
        slot->expansion = std::move(e);
    });
    return slot->expansion;
}

Matrix<double> NearbySections::operator()(const CrossSection& section) const
{
    const std::vector<std::size_t> rods = DrawnRods(section);
    const std::optional<std::vector<double>> v = VariablesOf(section);
    if (rods.empty() || !v)
        return asdrawn::CapacitanceMatrix(section);
    const std::optional<Expansion>& e = ExpansionOf(rods);
    if (!e)
        return asdrawn::CapacitanceMatrix(section);
    std::vector<double> d(v->size());
    for (std::size_t j = 0; j < v->size(); ++j) {
        d[j] = (*v)[j] - e->at[j];
        if (!(std::abs(d[j]) <= std::min(kReachMm, kShareOfGap * e->at[j])))
            return asdrawn::CapacitanceMatrix(section);
    }
    Matrix<double> m = e->matrix;
    for (std::size_t j = 0; j < d.size(); ++j) {
        for (std::size_t k = 0; k < m.a.size(); ++k)
            m.a[k] += e->first[j].a[k] * d[j] + e->second[j].a[k] * (d[j] * d[j] / 2);
    }
    for (const Mixed& x : e->mixed) {
        for (std::size_t k = 0; k < m.a.size(); ++k)
            m.a[k] += x.matrix.a[k] * (d[x.a] * d[x.b]);
    }
    return m;
}

}  // namespace farrowick::builtfilter
