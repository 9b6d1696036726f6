// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <iosfwd>
#include <string>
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

// Each subcommand lives in its own file calc/Calc<Name>Command.cpp and
// exports one function, declared below:
//
//     Subcommand AddTemplateCommand(CLI::App& calculator)
//     {
//         CLI::App& command = NewSubcommand(calculator, "template", "Saves the drilling template");
//         auto design = std::make_shared<DesignArguments>(command);  // FREQUENCY ... ROD
//         auto output = std::make_shared<std::string>();
//         command.add_option("--output", *output, "file to write")->required();
//         return {&command, [design, output](CalcStreams streams) {
//             std::variant<int, CalcOutcome> run = design->RunForRecord(streams.err);
//             if (const int* code = std::get_if<int>(&run))
//                 return *code;
//             const FilterDesign& record = *std::get<CalcOutcome>(run).design;
//             ...
//             return kExitOk;
//         }};
//     }
//
// and one line in AddSubcommands (CalcSubcommands.cpp). The description's
// first clause, up to its first ':' or '.', is the subcommand's line in the
// calculator's --help. The calculator
// reports unknown options of the chosen subcommand, answers its --help with
// CLI11's help text, and runs the action only after a clean parse.

// farrowick-calc simulate: the design checked with the field solver.
Subcommand AddSimulateCommand(CLI::App& calculator);

// Adds a subcommand to the calculator, with its own --help.
CLI::App& NewSubcommand(CLI::App& calculator, const std::string& name, const std::string& description);

// farrowick-calc template: the drilling templates (built with the templates library).
Subcommand AddTemplateCommand(CLI::App& calculator);

// The predicted response (calc/CalcResponseCommand.cpp).
Subcommand AddResponseCommand(CLI::App& calculator);

// The dimensions corrected against the filter as drawn (calc/CalcCorrectCommand.cpp).
Subcommand AddCorrectCommand(CLI::App& calculator);

// What the built filter will do: its machining tolerance and yield, its drift
// with temperature, the power it takes (calc/CalcToleranceCommand.cpp,
// calc/CalcDriftCommand.cpp, calc/CalcPowerCommand.cpp).
Subcommand AddToleranceCommand(CLI::App& calculator);
Subcommand AddDriftCommand(CLI::App& calculator);
Subcommand AddPowerCommand(CLI::App& calculator);

// The advice from a measurement of the built filter (calc/CalcTuneCommand.cpp).
Subcommand AddTuneCommand(CLI::App& calculator);

// Adds every subcommand to the calculator's command line.
std::vector<Subcommand> AddSubcommands(CLI::App& calculator);

}  // namespace farrowick::calc
