#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <utility>

#include "envhelpers/envhelpers.h"
#include "envhelpers/envhelpers_ui.h"
#include "maintenance/pages/log_pages.h"
#include "maintenance/pages/page_kit.h"
#include "maintenance/context/page_context.h"
#include "maintenance/strings.h"
#include "platform/clock.h"
#include "platform/private_files.h"
#include "platform/root.h"
#include "platform/text.h"

namespace servicetool {
namespace {

// The demo download pauses 1 ms every 64 chunks so the bar visibly moves.
constexpr int kDemoPauseEvery = 64;
// The download's result when the file could not be opened.
constexpr int kNoFile = -1;

class StdioLogFile final : public LogFile {
public:
    StdioLogFile(std::FILE* file, std::filesystem::path name, const struct stat& made)
        : file_(file), name_(std::move(name)), device_(made.st_dev), inode_(made.st_ino) {}
    ~StdioLogFile() override {
        if (file_ != nullptr) std::fclose(file_);
    }
    bool Write(std::span<const unsigned char> bytes) override {
        return std::fwrite(bytes.data(), 1, bytes.size(), file_) == bytes.size();
    }
    bool Close() override {
        std::FILE* file = std::exchange(file_, nullptr);
        return file != nullptr && std::fclose(file) == 0;
    }
    void Remove() override {
        Close();
        // Only the file this object made: whatever took its name since stays.
        struct stat now {};
        if (::lstat(name_.c_str(), &now) == 0 && now.st_dev == device_ && now.st_ino == inode_)
            ::unlink(name_.c_str());
    }

private:
    std::FILE* file_;
    std::filesystem::path name_;
    dev_t device_;
    ino_t inode_;
};

}  // namespace

std::unique_ptr<LogFile> OpenLogFile(const std::u16string& path) {
    const std::filesystem::path name = qz::OsPath(path);
    if (name.empty() || name.native().find('\0') != std::string::npos) return nullptr;
    // The name is predictable and the folder may be open to others: the log
    // is made only where the name is free or holds a regular file of this
    // user's own, of one name, never through a link (O_NONBLOCK: a planted
    // pipe does not hold the open); it is private, and emptied once checked.
    const int fd = qz::OpenPrivateFile(name, O_WRONLY | O_CREAT | O_NONBLOCK);
    if (fd < 0) return nullptr;
    struct stat made {};
    std::FILE* file = nullptr;
    if (::fstat(fd, &made) == 0 && S_ISREG(made.st_mode) && made.st_nlink == 1 && ::ftruncate(fd, 0) == 0)
        file = ::fdopen(fd, "wb");
    if (file == nullptr) {
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<StdioLogFile>(file, name, made);
}

CLog2Page::CLog2Page(PageContext& context) : PropertyPage(qz::res::ThisModule(), kLog2PageId), context_(context) {
    OnMessage(WM_LOGPROGRESS, [this](ui::WPARAM w, ui::LPARAM l) {
        OnLogProgress(w, l);
        return 0;
    });
}

CLog2Page::~CLog2Page() {
    stop_ = true;
    JoinWorker();
}

void CLog2Page::DoDataExchange(ui::DataExchange& dx) { ui::DDX_Control(dx, kLogProgressBar, progress_); }

bool CLog2Page::OnInitDialog() {
    PropertyPage::OnInitDialog();
    context_.SetBoldFont(GetDlgItem(kLog2StepTitle));
    SetPageTexts(*this, {{kLog2StepTitle, IDS_STEP_2}, {kLog2Heading, IDS_LOG_TITLE_2}});
    return true;
}

bool CLog2Page::OnSetActive() {
    JoinWorker();  // a worker of an earlier activation has posted its end already
    context_.SetWizardButtonsLater(0);
    context_.Window().GetDlgItem(ui::IDCANCEL).EnableWindow(false);
    envhelpers::SetLangText(GetDlgItem(kLogStateText), IDS_LOG_READING);

    writeFailed_ = false;
    stop_ = false;
    file_.reset();
    if (!IsDemoMode()) {
        file_ = openFile_(context_.State().GetLogFilePath());
        if (!file_) {
            EndDownload(kNoFile);
            return true;
        }
    }
    progress_.SetRange(0, LOG_PROGRESS_STEPS);
    progress_.SetPos(0);
    hwnd_ = ui::HwndOf(*this);
    worker_ = std::thread([this] { LogThreadProc(); });
    return true;
}

int CLog2Page::LogThreadProc() {
    int result = 0;
    if (file_) {
        result = download_ ? download_(&CLog2Page::LogChunkCallback, this)
                           : context_.Requests().DownloadLog(&CLog2Page::LogChunkCallback, this);
    } else {
        qz::Clock& clock = qz::CurrentClock();
        for (int step = 0; step < LOG_PROGRESS_STEPS && !stop_; ++step) {
            Post(0, kLogStep);
            if (step % kDemoPauseEvery == 0) clock.sleep_for(std::chrono::milliseconds(1));
        }
    }
    Post(static_cast<ui::WPARAM>(result), kLogEnd);
    return result;
}

bool CLog2Page::LogChunkCallback(void* context, const unsigned char* data, std::size_t length) {
    auto* page = static_cast<CLog2Page*>(context);
    if (page->writeFailed_ || page->stop_) return false;
    if (page->file_ && !page->file_->Write({data, length})) {
        // A short write leaves a cut log: nothing more goes to the file, and
        // the end reports the failure whatever the download's own result.
        page->writeFailed_ = true;
        return false;
    }
    page->Post(0, kLogStep);
    return true;
}

void CLog2Page::Post(ui::WPARAM wParam, ui::LPARAM lParam) const {
    ui::PostMessageW(hwnd_, WM_LOGPROGRESS, wParam, lParam);
}

void CLog2Page::OnLogProgress(ui::WPARAM wParam, ui::LPARAM lParam) {
    if (lParam == kLogStep) {
        progress_.OffsetPos(1);
        return;
    }
    // The end is the worker's last post: it has nothing left to do.
    JoinWorker();
    EndDownload(static_cast<int>(static_cast<std::intptr_t>(wParam)));
}

void CLog2Page::EndDownload(int result) {
    bool written = !writeFailed_;
    if (file_) {
        written = file_->Close() && written;
        // A failed download leaves nothing that could pass for the whole log.
        if (result != 0 || !written) file_->Remove();
        file_.reset();
    }
    context_.SetWizardButtonsLater(kBack | kNext);
    context_.Window().GetDlgItem(ui::IDCANCEL).EnableWindow(true);
    if (result != 0 || !written) {
        progress_.SetPos(0);
        envhelpers::SetLangText(GetDlgItem(kLogStateText), IDS_LOG_FAILED);
        return;
    }
    progress_.SetPos(LOG_PROGRESS_STEPS);
    std::u16string done;
    envhelpers::LoadLangString(IDS_LOG_SUCCESS, done);
    GetDlgItem(kLogStateText).SetWindowText(context_.State().GetLogFilePath() + done);
}

void CLog2Page::JoinWorker() {
    if (worker_.joinable()) worker_.join();
}

// While the download runs the buttons are off, and the page stays however
// Back or Next was reached: the worker writes into this page's file.
ui::LRESULT CLog2Page::OnWizardBack() {
    if (worker_.joinable()) return -1;
    context_.SetReturnPage(kLog2PageId);
    return 0;  // page 120, the one before
}

ui::LRESULT CLog2Page::OnWizardNext() { return worker_.joinable() ? -1 : kMainPageId; }

void CLog2Page::OnCancel() {}


}  // namespace servicetool
