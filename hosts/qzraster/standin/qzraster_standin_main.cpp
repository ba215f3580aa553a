// qzraster_standin: qzraster over the stand-in stages of the image library's
// test kit, for tests only. The environment steers the stand-ins:
//   QZRASTER_STANDIN_FAIL  "PREFIX[@N]=CODE[;...]": the N-th call (1 by
//                          default, 0 for every one) whose stand-in log line
//                          begins with PREFIX returns CODE
//   QZRASTER_STANDIN_LOG   a file that receives the stand-in log, one call
//                          a line, when the run ends
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>

#include "kit/stand_ins.h"
#include "qzraster/qzraster.h"

namespace {

// Applies QZRASTER_STANDIN_FAIL; false (printed) when it is malformed.
bool InjectFailures(rasterprep::kit::StandIns& standIns, std::string_view def) {
    while (!def.empty()) {
        const std::size_t semicolon = def.find(';');
        const std::string_view item = def.substr(0, semicolon);
        def.remove_prefix(semicolon == std::string_view::npos ? def.size() : semicolon + 1);
        const std::size_t eq = item.rfind('=');
        if (eq == std::string_view::npos || eq == 0) {
            std::cerr << "qzraster_standin: QZRASTER_STANDIN_FAIL item '" << item
                      << "' is not PREFIX[@N]=CODE\n";
            return false;
        }
        std::string_view prefix = item.substr(0, eq);
        int occurrence = 1;
        if (const std::size_t at = prefix.rfind('@'); at != std::string_view::npos) {
            occurrence = std::atoi(std::string(prefix.substr(at + 1)).c_str());
            prefix = prefix.substr(0, at);
        }
        const int code = std::atoi(std::string(item.substr(eq + 1)).c_str());
        standIns.Fail(std::string(prefix), code, occurrence);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    rasterprep::kit::StandIns standIns;
    standIns.WriteJobLanguage();  // real records, so the job passes the checker
    if (const char* def = std::getenv("QZRASTER_STANDIN_FAIL")) {
        if (!InjectFailures(standIns, def)) return 2;
    }
    const int status = qzraster::RunQzraster(argc, argv, std::cout, std::cerr);
    std::cout.flush();
    if (const char* path = std::getenv("QZRASTER_STANDIN_LOG")) {
        std::ofstream log(path);
        for (const std::string& line : standIns.log()) log << line << '\n';
    }
    return status;
}
