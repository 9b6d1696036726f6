// SPDX-License-Identifier: GPL-3.0-or-later
#include <cerrno>
#include <cstring>
#include <iostream>
#include <string_view>
#include <vector>

#include "calc/CalcCommandLine.h"

int main(int argc, char** argv)
{
    const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    const int code = farrowick::calc::RunCalculator(arguments, std::cout, std::cerr);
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
