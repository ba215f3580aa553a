#include <iostream>

#include "cli.h"

int main(int argc, char** argv) {
    return qzvfx::Run(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
