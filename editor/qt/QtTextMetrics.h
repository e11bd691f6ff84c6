#pragma once
// The chart's fonts (DejaVu, sized in pixels so the layout does not depend
// on the screen's dots per inch) and their metrics for the model. [ui]

#include "editor/model/TextMetrics.h"

#include <QFont>
#include <QFontMetrics>

#include <array>

namespace ptx::editor {

class QtTextMetrics final : public TextMetrics {
public:
    QtTextMetrics();
    int width(FontRole font, std::string_view text) const override;
    int height(FontRole font) const override;
    int descent(FontRole font) const override;
    const QFont& font(FontRole role) const { return fonts_[static_cast<std::size_t>(role)]; }

private:
    std::array<QFont, 7> fonts_;
    std::array<QFontMetrics, 7> metrics_;
};

} // namespace ptx::editor
