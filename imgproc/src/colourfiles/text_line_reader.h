// Line-oriented reading of the text data files (gamma file, ink curves),
// with the line handling of the Windows C runtime in text mode.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace rasterprep::colourfile {

// Hands out a text file piece by piece as fgets would with a buffer of
// room + 1 characters on a file opened in text mode: CR LF reads as LF (a CR
// not followed by LF stays as it is), and each piece holds at most `room`
// characters, its LF included. A line longer than that continues as the next
// piece.
class TextLineReader {
public:
    // `file` stays owned by the caller; `room` is at least 1.
    TextLineReader(std::FILE* file, std::size_t room);

    // The next piece into `line`, LF included when the line ended within it.
    // False, with `line` empty, once the file has nothing more.
    bool Next(std::string& line);

private:
    std::FILE* file_;
    std::size_t room_;
};

}  // namespace rasterprep::colourfile
