// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cmath>
#include <complex>
#include <cstddef>
#include <stdexcept>
#include <utility>
#include <vector>

namespace farrowick::asdrawn {

// A square matrix in row-major order.
template <typename T>
struct Matrix {
    std::size_t n = 0;
    std::vector<T> a;

    Matrix() = default;
    explicit Matrix(std::size_t size) : n(size), a(size * size, T{}) {}
    T& operator()(std::size_t i, std::size_t j) { return a[i * n + j]; }
    const T& operator()(std::size_t i, std::size_t j) const { return a[i * n + j]; }
};

// Solves A X = B in place by Gaussian elimination with partial pivoting:
// A (n x n) is destroyed, B (n x columns, row-major) becomes X. The systems
// here are small and dense (a few hundred unknowns at most).
// Throws std::domain_error for a singular matrix.
template <typename T>
void SolveInPlace(Matrix<T>& A, std::vector<T>& B, std::size_t columns)
{
    const std::size_t n = A.n;
    for (std::size_t k = 0; k < n; ++k) {
        std::size_t pivot = k;
        double largest = std::abs(A(k, k));
        for (std::size_t i = k + 1; i < n; ++i) {
            if (std::abs(A(i, k)) > largest) {
                largest = std::abs(A(i, k));
                pivot = i;
            }
        }
        if (!(largest > 0))
            throw std::domain_error("singular system");
        if (pivot != k) {
            for (std::size_t j = 0; j < n; ++j)
                std::swap(A(k, j), A(pivot, j));
            for (std::size_t j = 0; j < columns; ++j)
                std::swap(B[k * columns + j], B[pivot * columns + j]);
        }
        const T inverse = T(1) / A(k, k);
        for (std::size_t i = k + 1; i < n; ++i) {
            const T factor = A(i, k) * inverse;
            if (factor == T{})
                continue;
            for (std::size_t j = k + 1; j < n; ++j)
                A(i, j) -= factor * A(k, j);
            for (std::size_t j = 0; j < columns; ++j)
                B[i * columns + j] -= factor * B[k * columns + j];
        }
    }
    for (std::size_t k = n; k-- > 0;) {
        const T inverse = T(1) / A(k, k);
        for (std::size_t j = 0; j < columns; ++j) {
            T sum = B[k * columns + j];
            for (std::size_t i = k + 1; i < n; ++i)
                sum -= A(k, i) * B[i * columns + j];
            B[k * columns + j] = sum * inverse;
        }
    }
}

// The inverse of a (small, well-conditioned) real matrix.
inline Matrix<double> Inverse(Matrix<double> A)
{
    const std::size_t n = A.n;
    std::vector<double> identity(n * n, 0.0);
    for (std::size_t i = 0; i < n; ++i)
        identity[i * n + i] = 1;
    SolveInPlace(A, identity, n);
    Matrix<double> result(n);
    result.a = std::move(identity);
    return result;
}

}  // namespace farrowick::asdrawn
