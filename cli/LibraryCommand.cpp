// plektora library styles|patterns|check: the rhythm library as the library
// window sees it.
//  - styles: the style tree of a view (filters, name search, grouping),
//    built through the browse state, the query builder and the tree model;
//  - patterns: the patterns below one node of that tree (a style by name,
//    or a path of node captions), with their listing names;
//  - check: both files' schema versions, the counts per category value and
//    every integrity problem; any problem ends in exit code 2.
// A category, value, style or node the library does not have is bad input
// (exit 2, one line on stderr).

#include "cli/CliSupport.h"
#include "cli/Commands.h"
#include "cli/LibraryAccess.h"
#include "library/BrowseQueryBuilder.h"
#include "library/PatternRowQuery.h"
#include "library/RhythmLibrary.h"
#include "strum/Pattern.h"
#include "tools/library-compiler/LibraryCensus.h"
#include "tools/library-compiler/LibraryIntegrity.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <iostream>
#include <memory>

namespace ptx::cli {

namespace {

using nlohmann::ordered_json;

// Option holder for 'library styles'. addLibraryCommand keeps it in a shared_ptr, so the callback
// still reaches the values CLI11 filled in when it runs after parsing.
struct StylesOptions {
    LibraryLocation where;
    BrowseOptions browse;
    bool json = false;
};

// Adds a style name or a caption path to the browse options. Only one of them may be used;
// excludes forbids both together, and the command's callback rejects the case of neither.
struct PatternsOptions {
    LibraryLocation where;
    BrowseOptions browse;
    std::string style;
    std::vector<std::string> node;
    bool json = false;
};

struct CheckOptions {
    LibraryLocation where;
    bool json = false;
};

// ---- styles ---------------------------------------------------------------------

const char* nodeKind(const StyleTreeItem& item)
{
    // Style and root items are told apart by their category; any other item is a group when it has
    // no text and a detail otherwise.
    if (item.m_Category == kStyleItemCategory)
        return "style";
    if (item.m_Category == kRootItemCategory)
        return "root";
    return item.m_Text.empty() ? "group" : "detail";
}

// Recursive: each node writes its own fields and then its children in tree order. ordered_json
// keeps insertion order, so the keys always read caption, kind, category, value, styleId,
// children.
ordered_json nodeJson(const StyleTreeNode& node)
{
    ordered_json j{{"caption", node.caption}, {"kind", nodeKind(node.item)}};
    // Only items whose category is a real category get a category caption and a value; the caption
    // comes from indexing kCategories by that category number.
    if (isCategory(node.item.m_Category)) {
        j["category"] = std::string(kCategories[static_cast<std::size_t>(node.item.m_Category)].caption);
        j["value"] = node.item.m_Value;
    }
    // A style id of 0 or less counts as no style, so the key is left out.
    if (node.item.m_StyleID > 0)
        j["styleId"] = node.item.m_StyleID;
    // Leaves get no "children" key at all, not an empty array.
    if (!node.children.empty()) {
        j["children"] = ordered_json::array();
        for (const auto& child : node.children)
            j["children"].push_back(nodeJson(*child));
    }
    return j;
}

void printNode(const StyleTreeNode& node, int depth)
{
    // Two spaces per level, so a node at depth 2 starts at column 4.
    std::cout << std::string(static_cast<std::size_t>(depth) * 2, ' ') << node.caption << '\n';
    for (const auto& child : node.children)
        printNode(*child, depth + 1);
}

void showStyles(const StylesOptions& options)
{
    RhythmLibrary library;
    openLibrary(library, options.where);
    // The library must be open before the view is built, since browseState reads category values
    // from the database.
    const StyleTree tree = styleTree(library, browseState(library, options.browse));
    if (options.json)
        std::cout << nodeJson(*tree.root()).dump(2) << '\n';
    else
        printNode(*tree.root(), 0);
}

// ---- patterns -------------------------------------------------------------------

const StyleTreeNode* findStyleNode(const StyleTreeNode& node, const std::string& name)
{
    // Depth-first and pre-order: the first style in tree order whose text matches without regard
    // to case wins, even if the same style appears under several groups.
    if (node.item.m_Category == kStyleItemCategory && sameText(node.item.m_Text, name))
        return &node;
    for (const auto& child : node.children)
        if (const StyleTreeNode* found = findStyleNode(*child, name))
            return found;
    return nullptr;
}

const StyleTreeNode& followPath(const StyleTreeNode& root, const std::vector<std::string>& path)
{
    const StyleTreeNode* node = &root;
    // Each caption must match a direct child of the current node, without regard to case, and the
    // first matching child is taken. An empty path returns the root itself.
    for (const std::string& caption : path) {
        const auto it = std::find_if(node->children.begin(), node->children.end(),
                                     [&caption](const auto& child) { return sameText(child->caption, caption); });
        if (it == node->children.end()) {
            std::string known;
            for (const auto& child : node->children)
                known += (known.empty() ? "" : "; ") + child->caption;
            // The message lists the parent's child captions, separated by "; ", so the user can
            // see how the path could go on.
            throw BadInput("no node '" + caption + "' under '" + node->caption + "' (" + known + ")");
        }
        node = it->get();
    }
    return *node;
}

const StyleTreeNode& selectedNode(const StyleTree& tree, const PatternsOptions& options)
{
    // --node wins when present; otherwise the tree is searched for the --style name.
    if (!options.node.empty())
        return followPath(*tree.root(), options.node);
    if (const StyleTreeNode* node = findStyleNode(*tree.root(), options.style))
        return *node;
    throw BadInput("no style named '" + options.style + "' in the view");
}

// Each listing form is asked for separately, so one entry shows all five listing names side by
// side.
ordered_json patternJson(const Pattern& p)
{
    return {
        {"id", p.id()},
        {"number", p.number},
        {"name", p.patternName},
        {"style", p.styleName},
        {"meter", p.meterText},
        {"feel", p.feel},
        {"texture", p.texture},
        {"volume", p.volume},
        {"length", p.length},
        {"measures", measuresOf(p)},
        {"displayName", p.nameWithPatternName()},
        {"listing",
         {{"lyricName", p.listingName(PatternListing::LyricName)},
          {"withDescriptions", p.listingName(PatternListing::WithDescriptions)},
          {"styleAndNumber", p.listingName(PatternListing::StyleAndNumber)},
          {"textureAndFeelFirst", p.listingName(PatternListing::TextureAndFeelFirst)},
          {"withPatternName", p.listingName(PatternListing::WithPatternName)}}},
    };
}

void showPatterns(const PatternsOptions& options)
{
    RhythmLibrary library;
    openLibrary(library, options.where);
    // Order matters here. The tree is built from the unselected state, SelectPath then narrows
    // that same state to the chosen node, and only then is the pattern query built from it.
    LibraryBrowseState state = browseState(library, options.browse);
    const StyleTree tree = styleTree(library, state);
    SelectPath(state, selectedNode(tree, options));

    // Rows are read one at a time. Text mode prints each row as it is read, while JSON mode
    // collects the rows and prints one array at the end.
    auto rows = library.db().prepare(BuildPatternQuery(state).statement);
    ordered_json all = ordered_json::array();
    while (rows.step()) {
        Pattern p;
        p.readFromLibraryRow(patternRowFrom(rows));
        if (options.json) {
            all.push_back(patternJson(p));
            continue;
        }
        // The id is right-aligned in 6 columns and the name padded to 44. "bar " carries a
        // trailing blank so it is as wide as "bars" and the listing column lines up: 1 prints "1
        // bar ", 3 prints "3 bars".
        std::printf("%6d  %-44s %2d bar%s  %s\n", p.id(), p.nameWithPatternName().c_str(), measuresOf(p),
                    measuresOf(p) == 1 ? " " : "s", p.listingName(PatternListing::WithDescriptions).c_str());
    }
    // With no matching rows, JSON mode still prints an empty array, while text mode prints
    // nothing.
    if (options.json)
        std::cout << all.dump(2) << '\n';
}

// ---- check ------------------------------------------------------------------------

std::int64_t queryCount(RhythmLibrary& library, const std::string& sql)
{
    // The SQL has no bound parameters, and a query that yields no value counts as 0.
    return library.db().queryInt(BoundSql{sql, {}}).value_or(0);
}

ordered_json censusJson(const LibraryCensus& census)
{
    ordered_json categories = ordered_json::array();
    // Values without an id are written as JSON null rather than left out, so every entry has the
    // same four keys.
    for (const CategoryCensus& c : census.categories) {
        ordered_json values = ordered_json::array();
        for (const ValueCensus& v : c.values)
            values.push_back({{"id", v.id ? ordered_json(*v.id) : ordered_json()},
                              {"text", v.text},
                              {"styles", v.styles},
                              {"patterns", v.patterns}});
        categories.push_back({{"category", c.caption}, {"values", values}});
    }
    return categories;
}

void printCensus(const LibraryCensus& census)
{
    // Each category goes on one line, and each of its values as "text styles/patterns": a value
    // with 3 styles and 40 patterns prints "text 3/40".
    std::cout << census.styles << " styles, " << census.patterns << " patterns, " << census.songs << " demo songs\n";
    for (const CategoryCensus& c : census.categories) {
        std::cout << c.caption << ":";
        for (const ValueCensus& v : c.values)
            std::cout << "  " << v.text << " " << v.styles << "/" << v.patterns;
        std::cout << '\n';
    }
    std::cout << "(styles/patterns per value)\n";
}

// The census and the problem list are gathered before any output, so text and JSON report the same
// data.
void checkLibrary(const CheckOptions& options)
{
    RhythmLibrary library;
    openLibrary(library, options.where);
    const LibraryCensus census = takeLibraryCensus(library.db());
    // Factory problems come first, then user problems, in one list.
    std::vector<std::string> problems = factoryLibraryProblems(library.db());
    for (std::string& p : userLibraryProblems(library.db()))
        problems.push_back(std::move(p));

    const ordered_json factory{{"path", library.paths().factoryFile().string()},
                               {"schemaVersion", queryCount(library, "PRAGMA main.user_version")}};
    const ordered_json user{{"path", library.paths().userFile.string()},
                            {"schemaVersion", queryCount(library, "PRAGMA user.user_version")},
                            {"banks", queryCount(library, "SELECT count(*) FROM user.Labels")},
                            {"bankMembers", queryCount(library, "SELECT count(*) FROM user.PatternLabel")},
                            {"patterns", queryCount(library, "SELECT count(*) FROM user.Patterns")}};
    if (options.json) {
        const ordered_json report{{"factory", factory},
                                  {"user", user},
                                  {"styles", census.styles},
                                  {"patterns", census.patterns},
                                  {"songs", census.songs},
                                  {"categories", censusJson(census)},
                                  {"problems", problems}};
        std::cout << report.dump(2) << '\n';
    } else {
        // Text mode reads its values back from the JSON objects built above, so both outputs show
        // the same numbers.
        std::cout << "factory library: " << factory["path"].get<std::string>() << " (schema version "
                  << factory["schemaVersion"] << ")\n";
        std::cout << "user library:    " << user["path"].get<std::string>() << " (schema version "
                  << user["schemaVersion"] << "): " << user["banks"] << " banks, " << user["bankMembers"]
                  << " bank members, " << user["patterns"] << " stored patterns\n";
        printCensus(census);
        for (const std::string& p : problems)
            std::cout << "problem: " << p << '\n';
        if (problems.empty())
            std::cout << "no problems found\n";
    }
    // The exception comes after the full report has been printed, so a library with problems still
    // shows everything and then ends with exit code 2.
    if (!problems.empty())
        throw BadInput("the rhythm library has " + std::to_string(problems.size()) + " problem(s)");
}

} // namespace

// Each subcommand's options live in a shared_ptr captured by its callback, because they must
// outlive this function and CLI11 runs the callback only after parsing.
void addLibraryCommand(CLI::App& app)
{
    CLI::App* library = app.add_subcommand("library", "Browse and check the rhythm library");
    // Exactly one of styles, patterns or check must follow "library".
    library->require_subcommand(1);

    auto styles = std::make_shared<StylesOptions>();
    CLI::App* stylesCommand = library->add_subcommand("styles", "The style tree of a view: filters, name, grouping");
    addBrowseOptions(*stylesCommand, styles->browse);
    addLibraryLocationOptions(*stylesCommand, styles->where);
    stylesCommand->add_flag("--json", styles->json, "print the tree as JSON");
    stylesCommand->callback([styles] { showStyles(*styles); });

    auto patterns = std::make_shared<PatternsOptions>();
    CLI::App* patternsCommand =
        library->add_subcommand("patterns", "The patterns of one style, or of one node of the style tree");
    CLI::Option* style = patternsCommand->add_option("--style", patterns->style, "the style's name");
    CLI::Option* node = patternsCommand->add_option(
        "--node", patterns->node, "captions from the root down to the node, e.g. --node 6/8 --node \"Celtic Jig\"");
    // Giving both --style and --node is a parse error.
    style->excludes(node);
    addBrowseOptions(*patternsCommand, patterns->browse);
    addLibraryLocationOptions(*patternsCommand, patterns->where);
    patternsCommand->add_flag("--json", patterns->json, "print JSON");
    patternsCommand->callback([patterns, style, node] {
        // count() is the number of times the option appeared, so an explicit --style "" still
        // passes this check and is then searched as a name.
        if (style->count() == 0 && node->count() == 0)
            throw BadInput("say which patterns: --style NAME or --node CAPTION ...");
        showPatterns(*patterns);
    });

    auto check = std::make_shared<CheckOptions>();
    CLI::App* checkCommand =
        library->add_subcommand("check", "Schema versions, counts per category and integrity problems (exit 2)");
    addLibraryLocationOptions(*checkCommand, check->where);
    checkCommand->add_flag("--json", check->json, "print JSON");
    checkCommand->callback([check] { checkLibrary(*check); });
}

} // namespace ptx::cli
