// qzprops: the printing preferences (doc) or printer properties (printer)
// of a printer, through drvui.dll.
#include <iostream>

#include "cli.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    return qzprops::RunCommand(args, std::cout, std::cerr);
}
