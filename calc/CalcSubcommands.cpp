// SPDX-License-Identifier: GPL-3.0-or-later
#include "calc/CalcSubcommands.h"

#include <CLI/CLI.hpp>

namespace farrowick::calc {

CLI::App& NewSubcommand(CLI::App& calculator, const std::string& name, const std::string& description)
{
    CLI::App& command = *calculator.add_subcommand(name, description);
    command.set_help_flag("--help", "print this help and exit");
    return command;
}

std::vector<Subcommand> AddSubcommands(CLI::App& calculator)
{
    std::vector<Subcommand> subcommands;
    // One line per subcommand: subcommands.push_back(Add<Name>Command(calculator));
#ifdef FARROWICK_WITH_TEMPLATES
    subcommands.push_back(AddTemplateCommand(calculator));
#endif
    subcommands.push_back(AddResponseCommand(calculator));
    subcommands.push_back(AddSimulateCommand(calculator));
    subcommands.push_back(AddCorrectCommand(calculator));
    subcommands.push_back(AddToleranceCommand(calculator));
    subcommands.push_back(AddDriftCommand(calculator));
    subcommands.push_back(AddPowerCommand(calculator));
    subcommands.push_back(AddTuneCommand(calculator));
    return subcommands;
}

}  // namespace farrowick::calc
