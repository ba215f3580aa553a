#include <iostream>
#include <new>
#include <stdexcept>

#include "cli.h"

int main(int argc, char** argv) {
    // Caught so that the stack unwinds: the temporary output goes with it.
    try {
        return qzprint::RunQzprint(argc, argv, std::cout, std::cerr);
    } catch (const std::bad_alloc&) {
        std::cerr << "qzprint: out of memory\n";
    } catch (const std::exception& e) {
        std::cerr << "qzprint: " << e.what() << '\n';
    }
    return 1;
}
