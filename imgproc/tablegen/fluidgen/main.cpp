// fluidgen: writes the finishing-fluid threshold tables as C++ source.
//
//   fluidgen <output.cpp>     (without an argument: to standard output)
#include <cstdio>
#include <fstream>
#include <iostream>

#include "fluid_tables_source.h"

int main(int argc, char** argv) {
    const std::string source = fluidgen::FluidTablesSource();
    if (argc < 2) {
        std::cout << source;
        return std::cout ? 0 : 1;
    }
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out << source;
    out.close();
    if (!out) {
        std::fprintf(stderr, "fluidgen: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
