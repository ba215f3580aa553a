/*
 * Builds the preview converter sets. Each of the four conversion functions is wrapped in a
 * callable that has a table pointer and a resolution class bound in, so MakePreview can call it
 * with plain arguments. One set is built for class 0 and one for every other class.
 */
#include "preview_converters.h"

#include "preview_convert.h"

namespace ympreader {
namespace {

using ConvertFn = void (*)(const PreviewTables&, PreviewClass, const PreviewArgs&);

PreviewConverter Bind(ConvertFn fn, const PreviewTables& tables, PreviewClass cls) {
    // Only the address is captured, so the tables must outlive every converter built from them.
    const PreviewTables* t = &tables;
    return [fn, t, cls](std::uint8_t* out, const std::uint8_t* colour, int channels, int extras,
                        const std::uint8_t* white, std::size_t n, int whiteOnly, std::uint32_t background) {
        fn(*t, cls, {out, colour, channels, extras, white, n, whiteOnly, background});
    };
}

PreviewConverterSet MakeSet(const PreviewTables& t, PreviewClass cls) {
    // The aggregate order must match the set's member order.
    return {Bind(ConvertPreviewNoWhite, t, cls), Bind(ConvertPreviewOverlay, t, cls),
            Bind(ConvertPreviewUnder, t, cls), Bind(ConvertPreviewUnderAlt, t, cls)};
}

}  // namespace

PreviewConverters MakePreviewConverters(const PreviewTables& tables) {
    return {MakeSet(tables, PreviewClass::kZero), MakeSet(tables, PreviewClass::kOther)};
}

// The default tables are a function-local static, so they last for the whole program.
PreviewConverters ProductionPreviewConverters() { return MakePreviewConverters(DefaultPreviewTables()); }

}  // namespace ympreader
