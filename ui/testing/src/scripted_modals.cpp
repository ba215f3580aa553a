/*
 * Installs a ScriptHook read from the script text as the modal hook while the object lives, and
 * restores the previous hook afterwards.
 */
#include <sstream>

#include "script_hook.h"
#include "ui_testing/ui_testing.h"

namespace ui::testing {

ScriptedModals::ScriptedModals(const std::string& script) {
    std::istringstream lines(script);
    hook_ = std::make_unique<ui::detail::ScriptHook>(lines);
    previous_ = ui::SetModalHook(hook_.get());
}

ScriptedModals::~ScriptedModals() { ui::SetModalHook(previous_); }

}  // namespace ui::testing
