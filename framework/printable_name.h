// File names as messages show them.
#pragma once

#include <string>

// `name` with its control characters (a newline, a tab, an escape) written
// as \n, \t or \xHH, so that a name cannot break or forge a line of output.
std::string PrintableName(const std::string& name);
