// The modifier keys of the input event being handled, for GetKeyState.
#pragma once

#include <Qt>

namespace ui::detail {

// While it lives, GetKeyState reads `modifiers`; nests.
class InputModifiers {
public:
    explicit InputModifiers(Qt::KeyboardModifiers modifiers) noexcept;
    ~InputModifiers();
    InputModifiers(const InputModifiers&) = delete;
    InputModifiers& operator=(const InputModifiers&) = delete;

private:
    InputModifiers* outer_;
    Qt::KeyboardModifiers modifiers_;
    friend Qt::KeyboardModifiers* CurrentInputModifiers();
};

}  // namespace ui::detail
