// qzspool: the spooler's administration from the command line.
#include <unistd.h>

#include <iostream>

#include "commands.h"

int main(int argc, char** argv) {
    return qz::qzspool::Run(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr,
                            ::isatty(STDOUT_FILENO) == 1);
}
