// Setting how the printer gets its IP address: page 142 (CIp3Page) chooses
// between a manual address and automatic assignment; the manual branch goes
// on to page 140 (CIp1Page: address, mask, gateway), the automatic one to
// page 143 (CIp4Page: host name). Page 141 (CIp2Page) is a confirmation
// page that no navigation reaches.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "maintenance/context/page_ids.h"
#include "ui/controls.h"
#include "ui/hwnd.h"
#include "ui/wizard.h"

namespace servicetool {

class PageContext;


// Page 140.
inline constexpr int kIp1StepTitle = 1156;
inline constexpr int kIp1Heading = 1157;  // 1157-1161: strings 373-377
inline constexpr int kIpAddressCtrl = 1162;
inline constexpr int kSubnetMaskCtrl = 1163;
inline constexpr int kGatewayCtrl = 1164;
// Page 141.
inline constexpr int kIp2StepTitle = 1165;
inline constexpr int kIp2Heading = 1166;
inline constexpr int kIp2Text = 1167;
// Page 142.
inline constexpr int kIp3StepTitle = 1168;
inline constexpr int kIp3Heading = 1169;
inline constexpr int kManualOption = 1170;
inline constexpr int kAutomaticOption = 1171;
// Page 143.
inline constexpr int kIp4StepTitle = 1172;
inline constexpr int kHostNameEdit = 1173;
inline constexpr int kIp4Heading = 1174;  // 1174-1177: strings 385-388

// Page 142: the method.
class CIp3Page : public ui::PropertyPage {
public:
    explicit CIp3Page(PageContext& context);
    ~CIp3Page() override;

protected:
    bool OnInitDialog() override;
    bool OnSetActive() override;
    ui::LRESULT OnWizardBack() override;
    ui::LRESULT OnWizardNext() override;

private:
    PageContext& context_;
};

// Page 140: the three addresses, first octet in the highest byte.
class CIp1Page : public ui::PropertyPage {
public:
    explicit CIp1Page(PageContext& context);
    ~CIp1Page() override;

protected:
    void DoDataExchange(ui::DataExchange& dx) override;
    bool OnInitDialog() override;
    bool OnSetActive() override;
    ui::LRESULT OnWizardBack() override;
    ui::LRESULT OnWizardNext() override;

private:
    PageContext& context_;
    std::uint32_t ipAddress_ = 0;
    std::uint32_t subnetMask_ = 0;
    std::uint32_t defaultGateway_ = 0;
};

// Page 143: the host name, typed through HostNameEditProc.
class CIp4Page : public ui::PropertyPage {
public:
    explicit CIp4Page(PageContext& context);
    ~CIp4Page() override;

protected:
    bool OnInitDialog() override;
    bool OnSetActive() override;
    ui::LRESULT OnWizardBack() override;
    ui::LRESULT OnWizardNext() override;

private:
    PageContext& context_;
};

// Page 141.
class CIp2Page : public ui::PropertyPage {
public:
    explicit CIp2Page(PageContext& context);
    ~CIp2Page() override;

protected:
    bool OnInitDialog() override;
    bool OnSetActive() override;
    ui::LRESULT OnWizardBack() override;
    ui::LRESULT OnWizardNext() override;

private:
    PageContext& context_;
};

// Back from the address or host-name page `fromPage`: the method read
// again, then the method page; a failed read shows its message and stays.
ui::LRESULT BackToMethodPage(PageContext& context, int fromPage);

// The host-name edit's procedure: of the typed characters only '-', '.',
// digits, ASCII letters and Backspace reach the edit; every other message
// goes to the edit's own procedure.
ui::LRESULT HostNameEditProc(ui::HWND hwnd, ui::UINT message, ui::WPARAM wParam, ui::LPARAM lParam);


}  // namespace servicetool
