// Bitmaps and icons of a module's resources (PNG data compiled in by qzrc).
#pragma once

#include <cstdint>
#include <memory>

#include "ui/types.h"

class QImage;
class QIcon;

namespace qz::res {
class Module;
}

namespace ui {

// A shared, immutable picture; null when loading failed.
class Bitmap {
public:
    Bitmap() = default;
    explicit Bitmap(std::shared_ptr<const QImage> image) : image_(std::move(image)) {}
    bool IsNull() const noexcept { return image_ == nullptr; }
    Size GetSize() const;  // in pixels
    const QImage* image() const noexcept { return image_.get(); }

private:
    std::shared_ptr<const QImage> image_;
};

class Icon {
public:
    Icon() = default;
    explicit Icon(std::shared_ptr<const QIcon> icon) : icon_(std::move(icon)) {}
    bool IsNull() const noexcept { return icon_ == nullptr; }
    const QIcon* icon() const noexcept { return icon_.get(); }
    // The same picture (QIcon::cacheKey), also across GetIcon copies.
    friend bool operator==(const Icon& a, const Icon& b) noexcept;

private:
    std::shared_ptr<const QIcon> icon_;
};

// Bitmap `id` of the module; null when it has none or the data is not a PNG.
Bitmap LoadBitmap(const qz::res::Module& module, std::uint16_t id);
// Icon `id` of the module, scaled to size x size when size > 0.
Icon LoadIcon(const qz::res::Module& module, std::uint16_t id, int size = 0);

}  // namespace ui
