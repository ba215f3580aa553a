// CHEPLumoDlg: the viewer's main window. The job's settings in a column of
// label/value rows on the left; the chosen layer's preview with inch rulers,
// scroll bars and a zoom trackbar on the right; below it the layer choice,
// the White Data option and the background colour.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "printer_seam.h"
#include "reader/ympfile.h"
#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui/image.h"
#include "viewgeom.h"

namespace jobview {

class CHEPLumoDlg : public ui::Dialog {
public:
    explicit CHEPLumoDlg(ui::Wnd* parent = nullptr);
    ~CHEPLumoDlg() override;

    // Set before DoModal.
    void SetRequestMode(int mode) { requestMode_ = mode; }
    void SetRequestPath(std::u16string path) { requestPath_ = std::move(path); }
    // The printers the Send button reaches; the installed ones by default.
    void SetPrinterSeam(PrinterSeam* seam) { seam_ = seam ? seam : &SendingPrinterSeam(); }

    // Every way of opening a file ends here: true when `path` loaded and now
    // shows; false keeps the previous file.
    bool LoadPrintFile(const std::u16string& path);
    // Renders the chosen layer again with the current options and colour.
    void RefreshPreview();

    // ---- State, for the tests --------------------------------------------------
    const ympreader::CYmpFile* File() const { return file_.get(); }
    const std::u16string& CurrentPath() const { return currentPath_; }
    int Zoom() const { return zoom_; }
    int WhiteData() const { return whiteData_; }
    int ExtraInk() const { return extraInk_; }
    int SecondPair() const { return secondPair_; }
    ui::COLORREF Background() const { return background_; }
    float Scale() const { return scale_; }
    geom::Rect GetPreviewRect() const;
    geom::View CurrentView() const;
    int WhiteChannel() const;

protected:
    bool OnInitDialog() override;
    void OnOK() override {}
    bool PreTranslateMessage(ui::UINT message, ui::WPARAM wParam, ui::LPARAM lParam) override;
    void DoDataExchange(ui::DataExchange& dx) override;

private:
    // Initialisation.
    void AddAboutMenuItem();
    void SetLabelTexts();
    void InitWhiteChannelRadios();
    void OpenStartFile();
    void OpenPreviewFile();

    // Loading and the display of a file.
    void ClearJobInfo();
    void UpdateJobInfo();
    void LayoutInfoRows();
    void ResetView();
    void ApplyLayerChoice();
    void UpdateScrollRanges();
    void PlaceScrollBars();
    void PlaceLayerControls();
    void ShowViewControls(bool show);
    void UpdateAxisLabels();

    // Painting.
    void DrawPreview();

    // Handlers.
    void OnDetail();
    void OnBrowse();
    void OnSendToPrinter();
    void OnBackgroundColor();
    void OnImageOption();
    void OnWhiteChannel();
    void OnLayerChange();
    void OnDropFiles(const std::vector<std::u16string>& paths);
    void OnZoom();
    void OnScrollBar(ui::ScrollBar& bar, ui::UINT code, int pos, bool horizontal);
    void OnTimer(ui::WPARAM id);
    void OnButtonDown(ui::Point at);
    void OnMouseMove(ui::Point at);
    void OnButtonUp();

    geom::Rect ControlRect(int id) const;
    void MoveControl(int id, const geom::Rect& r);
    void SetSendText(std::uint32_t id);
    void InvalidatePreview(int growLeft, int growTop);
    int SelectedLayer() const;

    ui::Button send_, browse_, close_;
    ui::SliderCtrl zoomBar_;
    ui::ScrollBar hBar_, vBar_;
    ui::ComboBox layers_;
    int whiteData_ = 0;
    int extraInk_ = 0;
    int secondPair_ = 0;
    std::array<std::u16string, 23> values_;
    ui::Icon icon_;
    std::unique_ptr<ympreader::CYmpFile> file_;
    std::uint64_t sizeTimerStart_ = 0;
    std::u16string requestPath_;
    int requestMode_ = 0;
    int colourMode_ = 0;
    ui::COLORREF background_ = 0;
    std::u16string currentPath_;
    float scale_ = 1.0f;
    int zoom_ = 100;
    bool dragging_ = false;
    ui::Point dragStart_;
    geom::View dragView_;
    PrinterSeam* seam_;
    const ui::Wnd* previousBoxOwner_ = nullptr;
};

}  // namespace jobview
