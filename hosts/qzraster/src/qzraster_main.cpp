// qzraster: prints an image through rasterprep.dll into a job file.
#include <iostream>

#include "qzraster/qzraster.h"

int main(int argc, char** argv) {
    const int status = qzraster::RunQzraster(argc, argv, std::cout, std::cerr);
    std::cout.flush();
    return status;
}
