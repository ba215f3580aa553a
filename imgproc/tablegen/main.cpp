// tablegen: writes the committed source files of the halftone tables.
//
//   tablegen <set> <output.cpp>   one set into a file
//   tablegen <set>                one set to standard output
//   tablegen                      lists the sets and their committed files
#include <cstdio>
#include <fstream>
#include <iostream>

#include "table_sets.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        for (const tablegen::TableSet& set : tablegen::TableSets()) {
            std::cout << set.name << '\t' << set.committedPath << '\n';
        }
        return 0;
    }
    const tablegen::TableSet* set = tablegen::FindTableSet(argv[1]);
    if (set == nullptr) {
        std::fprintf(stderr, "tablegen: no table set named %s\n", argv[1]);
        return 2;
    }
    const std::string source = set->source();
    if (argc < 3) {
        std::cout << source;
        return std::cout ? 0 : 1;
    }
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out << source;
    out.close();
    if (!out) {
        std::fprintf(stderr, "tablegen: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
