// Answers modals from the QZ_UI_SCRIPT file (see ui/modal.h).
#pragma once

#include <QElapsedTimer>
#include <Qt>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <istream>
#include <optional>
#include <string>

#include "ui/modal.h"

namespace ui::detail {

class ScriptHook final : public ModalHook {
public:
    explicit ScriptHook(const std::filesystem::path& path);
    // The lines of `script`, numbered from 1.
    explicit ScriptHook(std::istream& script);
    std::optional<ModalAnswer> Answer(const ModalRequest& request) override;

private:
    void Read(std::istream& in);

    struct Line {
        int number;
        std::string text;
    };
    // A click whose control is not there, shown and enabled yet: its
    // dialog runs on and asks again.
    struct PendingClick {
        Line line;
        int id;
        Qt::KeyboardModifiers held;
        std::uint64_t opening;
        QElapsedTimer since;
    };

    std::optional<ModalAnswer> Click(const Line& line, const ModalRequest& request, int id, Qt::KeyboardModifiers held);
    std::optional<ModalAnswer> RetryClick(const ModalRequest& request);

    std::deque<Line> lines_;
    std::optional<PendingClick> pending_;
};

// The hook of $QZ_UI_SCRIPT, read once; null without the variable.
ModalHook* ScriptHookFromEnvironment();

}  // namespace ui::detail
