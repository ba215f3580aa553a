// Answers modals from the QZ_UI_SCRIPT file (see ui/modal.h).
#pragma once

#include <deque>
#include <filesystem>
#include <string>

#include "ui/modal.h"

namespace ui::detail {

class ScriptHook final : public ModalHook {
public:
    explicit ScriptHook(const std::filesystem::path& path);
    std::optional<ModalAnswer> Answer(const ModalRequest& request) override;

private:
    std::deque<std::string> lines_;
};

// The hook of $QZ_UI_SCRIPT, read once; null without the variable.
ModalHook* ScriptHookFromEnvironment();

}  // namespace ui::detail
