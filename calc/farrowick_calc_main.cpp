// SPDX-License-Identifier: GPL-3.0-or-later
#include <cerrno>
#include <cstring>
#include <iostream>
#include <new>
#include <string_view>
#include <vector>

#include "calc/CalcCommandLine.h"

int main(int argc, char** argv)
{
    const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    int code = farrowick::calc::kExitFault;
    try {
        code = farrowick::calc::RunCalculator(arguments, std::cout, std::cerr);
    } catch (const std::bad_alloc&) {
        // Every file is made whole in memory before it replaces the old one,
        // so a file that was being made is left as it was.
        std::cerr << "farrowick-calc: out of memory\n";
        return farrowick::calc::kExitFault;
    }
    errno = 0;
    std::cout.flush();
    if (std::cout)
        return code;
    // A full disk or a closed pipe: what was printed is lost, so say so.
    const int error = errno;
    std::cerr << "farrowick-calc: cannot write the standard output" << (error ? ": " : "")
              << (error ? std::strerror(error) : "") << '\n';
    return code == farrowick::calc::kExitOk ? farrowick::calc::kExitFault : code;
}
