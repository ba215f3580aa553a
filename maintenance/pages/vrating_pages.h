// Settings after a head replacement: page 122 (CVRating1Page) lists the
// heads with their Done marks and reads the V-ratings; page 123
// (CVRating2Page) takes the new head's serial number and V-rating, checks the
// serial's form and writes both. The procedure loops until every head is done.
#pragma once

#include <memory>
#include <string>

#include "maintenance/context/page_ids.h"
#include "ui/controls.h"
#include "ui/wizard.h"

namespace servicetool {

class PageContext;


// Page 122.
inline constexpr int kVRating1StepTitle = 1289;
inline constexpr int kVRating1Heading = 1290;
inline constexpr int kVRating1Text = 1288;
inline constexpr int kFirstHeadOption = 1011;  // 1011-1016: HeadChoice 0-5
inline constexpr int kFirstHeadStatus = 1001;  // 1001-1006: "Done" / "Not Done"
// Page 123.
inline constexpr int kVRating2StepTitle = 1300;
inline constexpr int kVRating2Heading = 1301;
inline constexpr int kVRating2Text = 1302;
inline constexpr int kRatingLabel = 1303;
inline constexpr int kHeadLabel = 1304;
inline constexpr int kHeadName = 1305;
inline constexpr int kSerialLabel = 1306;
inline constexpr int kSerialEdit = 1307;
inline constexpr int kRatingList = 1308;
inline constexpr int kFirstHiddenOption = 1291;  // 1291-1299, never shown
inline constexpr int kLastHiddenOption = 1299;

// V-ratings run from 1 to 17; "9" is the list's own choice.
inline constexpr int kMinVRating = 1;
inline constexpr int kMaxVRating = 17;
inline constexpr int kInitialVRating = 9;
// CheckSerial's code for a serial of the wrong form.
inline constexpr int kSerialFormWrong = -223;

class CVRating1Page : public ui::PropertyPage {
public:
    explicit CVRating1Page(PageContext& context);
    ~CVRating1Page() override;

protected:
    bool OnInitDialog() override;
    bool OnSetActive() override;
    ui::LRESULT OnWizardBack() override;
    ui::LRESULT OnWizardNext() override;

private:
    PageContext& context_;
};

class CVRating2Page : public ui::PropertyPage {
public:
    explicit CVRating2Page(PageContext& context);
    ~CVRating2Page() override;

    // 0 when the serial has the head's form and was written, kSerialFormWrong
    // when it has not (no request), else the write's code.
    int CheckSerial(const std::u16string& serial);
    // The head's name into its text, then the controls into the data.
    void ShowSelectedHead();

protected:
    void DoDataExchange(ui::DataExchange& dx) override;
    bool PreTranslateMessage(ui::UINT message, ui::WPARAM wParam, ui::LPARAM lParam) override;
    bool OnInitDialog() override;
    bool OnSetActive() override;
    ui::LRESULT OnWizardBack() override;
    ui::LRESULT OnWizardNext() override;

private:
    void OnSerialChange();
    // Focus in the serial edit with all its text selected.
    void SelectSerial();

    PageContext& context_;
    int edited_ = 0;  // the user changed the serial since the activation
    std::u16string headName_;
    std::u16string serial_;
    ui::ComboBox ratings_;
    ui::Edit serialEdit_;
    int hiddenOption_ = 0;
};


}  // namespace servicetool
