// Bitmaps and icons from a module's resources.
#include <QIcon>
#include <QImage>
#include <QPixmap>

#include "platform/resources.h"
#include "ui/app.h"
#include "ui/image.h"

namespace ui {

namespace {

QImage Decode(const std::optional<std::span<const std::byte>>& bytes) {
    QImage image;
    if (bytes) {
        image.loadFromData(reinterpret_cast<const uchar*>(bytes->data()), static_cast<int>(bytes->size()), "PNG");
    }
    return image;
}

}  // namespace

Size Bitmap::GetSize() const {
    if (image_ == nullptr) {
        return {};
    }
    return Size{image_->width(), image_->height()};
}

Bitmap LoadBitmap(const qz::res::Module& module, std::uint16_t id) {
    QImage image = Decode(qz::res::FindBitmap(module, id));
    if (image.isNull()) {
        return {};
    }
    return Bitmap(std::make_shared<const QImage>(std::move(image)));
}

Icon LoadIcon(const qz::res::Module& module, std::uint16_t id, int size) {
    // Pixmaps need the GUI application.
    if (InitGui() != kGuiOk) {
        return {};
    }
    QImage image = Decode(qz::res::FindIcon(module, id));
    if (image.isNull()) {
        return {};
    }
    if (size > 0) {
        image = image.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    return Icon(std::make_shared<const QIcon>(QPixmap::fromImage(image)));
}

}  // namespace ui
