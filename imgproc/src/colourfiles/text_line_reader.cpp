/*
 * Reads a text file in bounded pieces, one getc at a time, folding CR LF into LF; the caller's
 * FILE stays open and its position moves on with each piece.
 */
#include "colourfiles/text_line_reader.h"

namespace rasterprep::colourfile {

TextLineReader::TextLineReader(std::FILE* file, std::size_t room)
    : file_(file), room_(room == 0 ? 1 : room) {}

bool TextLineReader::Next(std::string& line) {
    line.clear();
    // With room 31, a 40-character line comes back as a 31-character piece and then as its last 9
    // characters plus LF.
    while (line.size() < room_) {
        int c = std::getc(file_);
        if (c == EOF) break;
        if (c == '\r') {
            // CR LF is one LF; a lone CR is an ordinary character.
            const int next = std::getc(file_);
            if (next == '\n') {
                c = '\n';
            } else if (next != EOF) {
                std::ungetc(next, file_);
            }
        }
        line.push_back(static_cast<char>(c));
        if (c == '\n') break;
    }
    return !line.empty();
}

}  // namespace rasterprep::colourfile
