/*
 * Turns a browse state into display text. The tree root names the category levels above the style
 * level, and the selection caption joins the style name and each nameable category value with
 * commas.
 */
#include "library/BrowseCaptions.h"

#include "library/model/CategoryTable.h"
#include "library/model/LibraryBrowseState.h"

namespace ptx {

namespace {

void appendPart(std::string& text, const std::string& part)
{
    if (!text.empty())
        text += ", ";
    text += part;
}

} // namespace

std::string RootCaption(const LibraryBrowseState& s)
{
    std::string caption = "<All Styles";
    // Only levels above the style level count, and levels that are not categories add no part; two
    // category levels with captions A and B give "<All Styles, by A, B>".
    if (s.m_LevelCount > 0 && s.m_StyleLevel > 0) {
        std::string by;
        const auto levels = s.levels();
        for (std::int32_t i = 0; i < s.m_StyleLevel && i < static_cast<std::int32_t>(levels.size()); ++i) {
            const auto c = levels[static_cast<std::size_t>(i)];
            if (isCategory(c))
                appendPart(by, std::string(kCategories[static_cast<std::size_t>(c)].caption));
        }
        caption += ", by " + by;
    }
    return caption + ">";
}

std::string SelectionCaption(const LibraryBrowseState& s, const CategoryTextLookup& lookup)
{
    std::string caption;
    if (!s.m_SelStyleName.empty())
        caption = "Style: " + s.m_SelStyleName;
    for (int c = 0; c < kCategoryCount; ++c) {
        const std::int32_t v = s.m_SelValue[static_cast<std::size_t>(c)];
        // The kTempoDS category is always left out, and so is any value the lookup cannot name.
        if (c == kTempoDS || v == kNone)
            continue;
        if (const auto text = lookup(c, v))
            appendPart(caption, std::string(kCategories[static_cast<std::size_t>(c)].caption) + ": " + *text);
    }
    return caption.empty() ? std::string(kAllPatternsCaption) : caption;
}

} // namespace ptx
