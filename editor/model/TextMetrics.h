#pragma once
// TextMetrics: how wide and how tall the chart's texts are, asked by the
// layout and the painter. The Qt layer answers from the DejaVu fonts it
// draws with; tests and benchmarks use FixedTextMetrics, a monospaced
// stand-in, so the model's geometry is checked without a font. [ui]

#include "editor/model/DrawList.h"

#include <string_view>

namespace ptx::editor {

class TextMetrics {
public:
    virtual ~TextMetrics() = default;
    virtual int width(FontRole font, std::string_view text) const = 0;
    virtual int height(FontRole font) const = 0;  // ascent + descent
    virtual int descent(FontRole font) const = 0;
};

// Every character `advance` pixels wide; heights by font role.
class FixedTextMetrics final : public TextMetrics {
public:
    explicit FixedTextMetrics(int advance = 6, int height = 12, int descent = 3) noexcept
        : advance_(advance), height_(height), descent_(descent)
    {
    }
    int width(FontRole, std::string_view text) const override { return advance_ * static_cast<int>(text.size()); }
    int height(FontRole) const override { return height_; }
    int descent(FontRole) const override { return descent_; }

private:
    int advance_;
    int height_;
    int descent_;
};

} // namespace ptx::editor
