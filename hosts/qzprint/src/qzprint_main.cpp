#include <iostream>

#include "cli.h"

int main(int argc, char** argv) { return qzprint::RunQzprint(argc, argv, std::cout, std::cerr); }
