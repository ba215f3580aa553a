// The text files of the set: the gamma file, the ink curve files, the
// platen list and the transparent-colour list.
#include <string>
#include <vector>

#include "builders.h"

namespace qzdata {

// Line k holds the exponent 0.75 + 0.05 k for the balance k - 5: neutral (1.00)
// at balance 0.
Bytes BuildGamma() {
    std::vector<std::string> lines;
    for (int k = 0; k < 11; ++k) lines.push_back(GammaLine(k - 5, 75 + 5 * k));
    return GammaFileBytes(lines);
}

// Rows 0 to 3, each the straight ramp of 17 points from 0 to 100,
// point p = (100 p + 8) / 16.
Bytes BuildInkCurves() {
    std::vector<InkCurveRow> rows;
    for (int id = 0; id < 4; ++id) {
        InkCurveRow row;
        row.id = id;
        for (int p = 0; p <= 16; ++p) row.points.push_back((100 * p + 8) / 16);
        rows.push_back(row);
    }
    return InkCurveFileBytes(" ink curve: id, then 17 points from no ink to full ink", rows);
}

// The seven platens of the renderer's built-in table (1/600 inch), with the
// ids the settings page gives its forms: 200 + n. The default platen index 3
// names "14x16".
Bytes BuildPlatenList() {
    std::string text = "QZK-8n platen list: id,name,width,height,x offset,y offset\nNum:7\n";
    for (const char* line : {"200,16x21,9600,12600,-600,-591", "201,16x18,9600,10800,-600,-600",
                             "202,18x22,10800,13200,-1200,-694", "203,14x16,8400,9600,0,0",
                             "204,10x12,6000,7200,1200,1200", "205,7 x 8,4200,4800,2100,1800",
                             "206,24x24,14400,14400,-3000,-1169"}) {
        text += line;
        text += '\n';
    }
    return Bytes(text.begin(), text.end());
}

// The advanced dialog's transparent-colour list: the count, then ten plain
// colours as "red,green,blue,name", each line ended by a line feed.
Bytes BuildColourList() {
    std::string text = "10\n";
    for (const char* line : {"255,255,255,White", "0,0,0,Black", "255,0,0,Red", "0,255,0,Green", "0,0,255,Blue",
                             "255,255,0,Yellow", "0,255,255,Cyan", "255,0,255,Magenta", "128,128,128,Gray",
                             "255,128,0,Orange"}) {
        text += line;
        text += '\n';
    }
    return Bytes(text.begin(), text.end());
}

}  // namespace qzdata
