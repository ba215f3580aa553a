// qzraster: prints an image through the image library into a job file.
#include <iostream>

#include "engine_controls.h"
#include "qzraster/qzraster.h"

int main(int argc, char** argv) {
    const int status = qzraster::RunQzraster(argc, argv, std::cout, std::cerr,
                                                &qzraster::ProductionEngineControls());
    std::cout.flush();
    return status;
}
