#pragma once

#include <functional>
#include <iosfwd>
#include <vector>

namespace CLI {
class App;
}  // namespace CLI

namespace farrowick::calc {

// Where a subcommand writes; the calculator passes its own two streams.
struct CalcStreams {
    std::ostream& out;
    std::ostream& err;
};

// What runs once a subcommand was chosen and its arguments parsed without a
// usage error; returns the exit code (kExitOk, kExitFault or kExitUsage).
using SubcommandAction = std::function<int(CalcStreams)>;

struct Subcommand {
    CLI::App* command;
    SubcommandAction run;
};

// Each subcommand lives in its own file app/Calc<Name>Command.cpp and
// exports one function
//
//     Subcommand Add<Name>Command(CLI::App& calculator);
//
// which calls calculator.add_subcommand("name", "one-line description"),
// adds its options, and usually keeps a DesignArguments (app/CalcDesignArguments.h)
// alive in the returned action (e.g. through a std::shared_ptr). Declare the
// function here and add one line to AddSubcommands in CalcSubcommands.cpp.
// Unknown options of the chosen subcommand are reported by the calculator.

// Adds every subcommand to the calculator's command line.
std::vector<Subcommand> AddSubcommands(CLI::App& calculator);

}  // namespace farrowick::calc
