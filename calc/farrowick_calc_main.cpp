// SPDX-License-Identifier: GPL-3.0-or-later
#include <iostream>
#include <string_view>
#include <vector>

#include "calc/CalcCommandLine.h"

int main(int argc, char** argv)
{
    const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    const int code = farrowick::calc::RunCalculator(arguments, std::cout, std::cerr);
    std::cout.flush();
    return std::cout ? code : farrowick::calc::kExitFault;
}
