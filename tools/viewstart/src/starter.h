// The starter's one job: find the viewer library, run its entry once in
// viewer mode (the viewer takes the file from this process's command line),
// and tell the user when there is no library to run.
#pragma once

#include <filesystem>
#include <vector>

namespace viewstart {

inline constexpr char kViewerLibrary[] = "jobview.dll";
inline constexpr char kViewerEntry[] = "QZK8Lumo";

enum class StartOutcome {
    kViewerRan,       // the entry was called; its end code is not used
    kNoEntry,         // a library was loaded but exports no entry: nothing shown
    kLibraryMissing,  // no place held a loadable library: the message box was shown
};

// Where the viewer library is looked for, in order: beside the program (no
// such place when `programDir` is empty), then the SysWOW64 folder of the
// machine's Windows directory.
std::vector<std::filesystem::path> ViewerLibraryPlaces(const std::filesystem::path& programDir);

// Loads the library from the first place that has a loadable one, calls its
// entry with a viewer-mode request and unloads it again. Needs the GUI (the
// viewer and the message box run on the calling thread).
StartOutcome StartViewer(const std::filesystem::path& programDir);

}  // namespace viewstart
