// The log download: page 120 (CLog1Page) picks the folder and names the file
// from the printer's serial number and the UTC time; page 121 (CLog2Page)
// downloads the log on a worker thread into that file while a progress bar
// moves, one posted step per chunk.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <thread>

#include "bidi/qzbidi.h"
#include "ui/controls.h"
#include "ui/hwnd.h"
#include "ui/wizard.h"

namespace servicetool {

class PageContext;

// Page 120.
inline constexpr int kLog1StepTitle = 1148;
inline constexpr int kLog1Heading = 1144;
inline constexpr int kLog1Text = 1145;
inline constexpr int kLogFolderEdit = 1149;
inline constexpr int kLogBrowseButton = 1150;
// Page 121.
inline constexpr int kLog2StepTitle = 1151;
inline constexpr int kLog2Heading = 1152;
inline constexpr int kLogStateText = 1153;
inline constexpr int kLogProgressBar = 1154;

// The worker's message to page 121: lParam kLogStep is one chunk (wParam 0),
// lParam kLogEnd the end with the download's result code in wParam.
inline constexpr ui::UINT WM_LOGPROGRESS = ui::WM_APP + 10;
inline constexpr ui::LPARAM kLogStep = 0;
inline constexpr ui::LPARAM kLogEnd = 1;
// The bar's range: one step per chunk, whatever the log's real size.
inline constexpr int LOG_PROGRESS_STEPS = 42001;

class CLog1Page : public ui::PropertyPage {
public:
    explicit CLog1Page(PageContext& context);
    ~CLog1Page() override;

protected:
    void DoDataExchange(ui::DataExchange& dx) override;
    bool OnInitDialog() override;
    bool OnSetActive() override;
    ui::LRESULT OnWizardBack() override;
    ui::LRESULT OnWizardNext() override;

private:
    void OnBrowse();

    PageContext& context_;
    std::u16string folder_;
};

// The open log file. Writes come from the worker, Close from the user
// interface once the worker has ended.
class LogFile {
public:
    virtual ~LogFile() = default;
    // Whether every byte was written.
    virtual bool Write(std::span<const unsigned char> bytes) = 0;
    // Flushes and closes; whether all went to the file.
    virtual bool Close() = 0;
    // Closes (when still open) and removes the file, if its name still
    // holds the file this object made.
    virtual void Remove() = 0;
};

// Opens (emptying) the file at a path for binary writing; null when it
// cannot be opened.
using LogFileOpener = std::function<std::unique_ptr<LogFile>(const std::u16string& path)>;
// The C stream on the file at qz::OsPath(path). A link or anything but a
// regular file of one name under that name is refused, never followed.
std::unique_ptr<LogFile> OpenLogFile(const std::u16string& path);

// Runs the download: the chunks to `callback` with `context`, in order, on
// the calling thread; the result code.
using LogDownloader = std::function<int(qzbidi_log_callback callback, void* context)>;

class CLog2Page : public ui::PropertyPage {
public:
    explicit CLog2Page(PageContext& context);
    // Joins a worker that still runs (the download is asked to stop).
    ~CLog2Page() override;

    // Tests replace how the file is opened.
    void SetFileOpener(LogFileOpener opener) { openFile_ = std::move(opener); }
    // Benchmarks replace where the chunks come from (default: the printer,
    // through the sheet).
    void SetDownloader(LogDownloader download) { download_ = std::move(download); }

    // The library's chunk callback (context: the page), on the worker: writes
    // the chunk and posts a step. After a failed write nothing more is
    // written and it asks for no further chunks.
    static bool LogChunkCallback(void* context, const unsigned char* data, std::size_t length);
    // The worker: the download into the open file, or in demo mode a
    // download of LOG_PROGRESS_STEPS chunks without a file; posts the end
    // with its result last and returns it.
    int LogThreadProc();

protected:
    void DoDataExchange(ui::DataExchange& dx) override;
    bool OnInitDialog() override;
    bool OnSetActive() override;
    ui::LRESULT OnWizardBack() override;
    ui::LRESULT OnWizardNext() override;
    // The sheet cannot be cancelled while the worker runs; nothing to undo.
    void OnCancel() override;

private:
    void OnLogProgress(ui::WPARAM wParam, ui::LPARAM lParam);
    // Closes the file and shows the outcome.
    void EndDownload(int result);
    void Post(ui::WPARAM wParam, ui::LPARAM lParam) const;
    void JoinWorker();

    PageContext& context_;
    LogFileOpener openFile_ = OpenLogFile;
    LogDownloader download_;
    ui::ProgressCtrl progress_;
    std::unique_ptr<LogFile> file_;
    ui::HWND hwnd_ = nullptr;  // taken on the user-interface thread for the worker's posts
    std::thread worker_;
    // Written by the worker only; read by the user interface after the join.
    bool writeFailed_ = false;
    std::atomic<bool> stop_{false};
};


}  // namespace servicetool
