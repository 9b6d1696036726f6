// SPDX-License-Identifier: GPL-3.0-or-later
#include <cerrno>
#include <cstring>
#include <iostream>
#include <new>
#include <string_view>
#include <vector>

#include "calc/CalcCommandLine.h"
#include "calc/CalcMessages.h"

int main(int argc, char** argv)
{
    const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    int code = farrowick::calc::kExitFault;
    try {
        code = farrowick::calc::RunCalculator(arguments, std::cout, std::cerr);
    } catch (const std::bad_alloc&) {
        // Every file is made whole in memory before it replaces the old one,
        // so a file that was being made is left as it was.
        farrowick::calc::ReportLine(std::cerr, "out of memory");
        return farrowick::calc::kExitFault;
    }
    errno = 0;
    std::cout.flush();
    if (std::cout)
        return code;
    // A full disk or a closed pipe: what was printed is lost, so say so.
    const int error = errno;
    farrowick::calc::ReportLine(std::cerr, "cannot write the standard output", error ? ": " : "",
                                error ? std::strerror(error) : "");
    return code == farrowick::calc::kExitOk ? farrowick::calc::kExitFault : code;
}
