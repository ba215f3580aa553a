/*
 * Runs qzrecords on the process arguments with standard output and error, and returns its exit
 * status.
 */
#include <iostream>

#include "cli.h"

int main(int argc, char** argv) { return qzrecords::RunQzrecords(argc, argv, std::cout, std::cerr); }
