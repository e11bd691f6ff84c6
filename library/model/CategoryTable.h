#pragma once
// The category table of the rhythm library: the ten fixed ways a style is
// described (meter, feel, texture, tempo group, ...), with the columns the
// browse statements use for each, and the join fragments those statements
// are built from. Pure data, read by the query builder, the style tree and
// the caption and value lookups. [any]

#include <array>
#include <cstdint>
#include <string_view>

namespace ptx {

inline constexpr int kCategoryCount = 10;

// Category indices, as stored in browse states and tree items.
enum Category : int {
    kMeter = 0,
    kFeel = 1,
    kTexture = 2,
    kTempo = 3,
    kVolume = 4,
    kCollection = 5,
    kKind = 6,
    kBank = 7,
    kTempoDS = 8,
    kPatch = 9,
};

// "No value" in every long field of the browse state (the largest long).
inline constexpr std::int32_t kNone = 2147483647;
// A pair value that makes its category a sort-only key.
inline constexpr std::int32_t kSortOnlyValue = 2147483646;

// Join bits: which joins a statement needs.
inline constexpr std::int32_t kJoinBase = 1;
inline constexpr std::int32_t kJoinKinds = 2;
inline constexpr std::int32_t kJoinPatches = 4;
inline constexpr std::int32_t kJoinBanks = 8;
inline constexpr std::int32_t kJoinTempoGroups = 16;
inline constexpr std::int32_t kAllJoinBits = 31;

struct CategoryInfo {
    std::string_view caption;
    std::string_view styleColumn;  // carries the category's identifier in the style statement
    std::string_view labelColumn;  // carries its text; empty: none
    int sortMode;                  // 0,1 by style column; 2 the same descending; -1 by label; -2 label descending
    std::int32_t joinBit;
    std::string_view valueSource;  // "[Table]" or a statement listing the values
    std::string_view valueColumn;
    std::string_view idColumn;
};

// clang-format off
inline constexpr std::array<CategoryInfo, kCategoryCount> kCategories = {{
    //  caption       style column                        label column                   sort join  value source                                                                                           value column  identifier column
    {"Meter",      "Styles.MeterID",                   "Meters.Meter",                 1,  1,  "[Meters]",                                                                                              "Meter",      "MeterID"},
    {"Feel",       "Styles.FeelID",                    "Feels.Feel",                   1,  1,  "[Feels]",                                                                                               "Feel",       "FeelID"},
    {"Texture",    "Styles.TextureID",                 "Textures.Texture",             1,  1,  "[Textures]",                                                                                            "Texture",    "TextureID"},
    {"Tempo",      "StylesTempoGroups.TempoGroupID",   "StylesTempoGroups.TempoGroup", 1,  16, "[TempoGroups]",                                                                                         "TempoGroup", "TempoGroupID"},
    {"Volume",     "Styles.VolumeID",                  "Volumes.Volume",               1,  1,  "[Volumes]",                                                                                             "Volume",     "VolumeID"},
    {"Collection", "Styles.CollectionID",              "Collections.Collection",       2,  1,  "[Collections]",                                                                                         "Collection", "CollectionID"},
    {"Kind",       "StyleKind.KindID",                 "Kinds.Kind",                   -1, 2,  "[Kinds]",                                                                                               "Kind",       "KindID"},
    {"Bank",       "StyleLabel.LabelID",               "Labels.Label",                 2,  8,  "[Labels]",                                                                                              "Label",      "LabelID"},
    {"Tempo (DS)", "Styles.Tempo",                     "",                             0,  1,  "SELECT Styles.Tempo, CAST(Styles.Tempo AS TEXT) AS TempoT FROM Styles GROUP BY Styles.Tempo, CAST(Styles.Tempo AS TEXT)", "TempoT", "Tempo"},
    {"Patch",      "StylePatch.PatchID",               "Patches.Patch",                -1, 4,  "[Patches]",                                                                                             "Patch",      "PatchID"},
}};
// clang-format on

struct JoinFragment {
    std::string_view opening;  // put in front of the whole FROM clause
    std::string_view fragment; // appended in bit order
};

// Bit 0 is written specially (with or without the demo songs); bit 4 has no
// fragment because tempo groups are reached by renaming Styles.
inline constexpr std::array<JoinFragment, 5> kJoinFragments = {{
    {"", "(((((Styles LEFT JOIN Textures ON Styles.TextureID=Textures.TextureID) LEFT JOIN Meters ON Styles.MeterID=Meters.MeterID) LEFT JOIN Feels ON Styles.FeelID=Feels.FeelID) LEFT JOIN Volumes ON Styles.VolumeID=Volumes.VolumeID) LEFT JOIN Collections ON Styles.CollectionID=Collections.CollectionID) "},
    {"((", ") LEFT JOIN StyleKind ON StyleKind.StyleID=Styles.StyleID) LEFT JOIN Kinds ON StyleKind.KindID=Kinds.KindID"},
    {"((", ") LEFT JOIN StylePatch ON StylePatch.StyleID=Styles.StyleID) LEFT JOIN Patches ON StylePatch.PatchID=Patches.PatchID"},
    {"((", ") LEFT JOIN StyleLabel ON StyleLabel.StyleID=Styles.StyleID) LEFT JOIN Labels ON StyleLabel.LabelID=Labels.LabelID"},
    {"", ""},
}};

// Display masks of the style tree: one bit (1 << category) per category.
inline constexpr std::int32_t kAllCategoriesMask = (1 << kCategoryCount) - 1;
// The library window leaves out the categories it filters by list or never shows.
inline constexpr std::int32_t kLibraryWindowMask =
    kAllCategoriesMask & ~((1 << kTempo) | (1 << kCollection) | (1 << kBank) | (1 << kTempoDS));

constexpr bool isCategory(std::int32_t c) { return c >= 0 && c < kCategoryCount; }

// The bit of a tree item's m_Bits that says "category c is fixed on the way
// here"; bit 1 marks the style level.
constexpr std::int32_t categoryItemBit(int c) { return std::int32_t{1} << (c + 2); }
inline constexpr std::int32_t kStyleLevelItemBit = 2;

// The part of a qualified column after the dot: the name a row carries it by.
constexpr std::string_view columnShortName(std::string_view qualified)
{
    const auto dot = qualified.find('.');
    return dot == std::string_view::npos ? qualified : qualified.substr(dot + 1);
}

} // namespace ptx
