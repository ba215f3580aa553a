// The folder picker, through the modal hook.
#include <QFileDialog>

#include "qt_text.h"
#include "ui/app.h"
#include "ui/modal.h"

namespace ui {

std::optional<std::u16string> BrowseForFolder(const Wnd* owner, std::u16string_view title,
                                              std::u16string_view startFolder) {
    if (InitGui() != kGuiOk) {
        return std::nullopt;
    }
    if (ModalHook* hook = GetModalHook()) {
        ModalRequest request;
        request.kind = ModalKind::Folder;
        request.owner = owner != nullptr ? *owner : Wnd();
        request.caption = std::u16string(title);
        request.text = std::u16string(startFolder);
        if (const auto answer = hook->Answer(request)) {
            if (answer->kind == ModalAnswer::Kind::File && !answer->path.empty()) {
                return answer->path;
            }
            return std::nullopt;
        }
    }
    QWidget* parent = owner != nullptr && owner->widget() != nullptr ? owner->widget()->window() : nullptr;
    QFileDialog dialog(parent, detail::ToQString(title), detail::ToQString(startFolder));
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    dialog.setFileMode(QFileDialog::Directory);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return detail::FromQString(dialog.selectedFiles().front());
}

}  // namespace ui
