/*
 * Returns an empty list of subcommands and leaves the parser it is given untouched.
 */
#include "app/CalcSubcommands.h"

namespace farrowick::calc {

std::vector<Subcommand> AddSubcommands(CLI::App& /*calculator*/)
{
    std::vector<Subcommand> subcommands;
    // subcommands.push_back(AddTemplateCommand(calculator));
    return subcommands;
}

}  // namespace farrowick::calc
