// plektora-draw: pictures of a chord chart and of the parameter panels,
// painted by the editor's own code on Qt's offscreen platform.
//   plektora-draw chart <song.ptx | chart.cht | chart.txt> -o chart.png|chart.pdf
//       [--width W] [--cursor M:S] [--select M:S-M:S] [--playback M:S]
//       [--locked] [--no-position-notes] [--chord-source keyboard]
//   plektora-draw panel <tab name | dialog id> [--song s.ptx] [--set CODE=VALUE ...]
//       [--show-stroke KIND:up|down:V0,...,V5] -o panel.png
// Positions count from 0 (measure 0 is the first), as in plektora. A PNG
// holds the whole chart at the given width; a PDF lays it out on A4 pages,
// whole staffs to a page, for printing. A panel is drawn with its row of
// tabs, from the song's Knobs (or the defaults) after the --set values; the
// output panel lists the song's output. Exit codes: 0 done, 2 bad input
// (one line on stderr, the reader's reason for a damaged file).

#include "cli/CliSupport.h"
#include "cli/KnobAssignments.h"
#include "editor/model/ChartViewModel.h"
#include "editor/model/DocumentFiles.h"
#include "editor/qt/DrawListPainter.h"
#include "editor/qt/ParametersContainer.h"
#include "editor/qt/QtTextMetrics.h"
#include "panels/VoiceBalanceGraph.h"
#include "platform/ByteStreams.h"
#include "plugin/outputs/OutputBlock.h"
#include "library/LibraryPaths.h"
#include "library/RhythmLibrary.h"
#include "platform/Prompter.h"
#include "song/SongEngine.h"

#include <CLI/CLI.hpp>

#include <QApplication>
#include <QImage>
#include <QTabBar>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <array>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string_view>
#include <stdexcept>

namespace {

using namespace ptx;
using namespace ptx::editor;

// Every user input error is thrown as this type; main turns it into one stderr line and exit code
// 2.
struct BadInput : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A number of at most `digits` digits, the whole text.
std::optional<int> number(std::string_view text, std::size_t digits)
{
    // Empty text, too many digits or any non-digit, including a sign, yields nothing: with 3
    // digits, "007" is 7 and "1234" is refused.
    if (text.empty() || text.size() > digits)
        return std::nullopt;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

ChartPosition parsePosition(const std::string& text)
{
    const auto colon = text.find(':');
    // Both parts must be present and numeric: "12:3" gives measure 12 and slot 12 is refused as
    // "12" or "12:" would be.
    const auto measure = colon == std::string::npos ? std::nullopt : number(std::string_view(text).substr(0, colon), 5);
    const auto slot = colon == std::string::npos ? std::nullopt : number(std::string_view(text).substr(colon + 1), 3);
    // Five digits allow up to 99999, so the measure is also held to the 16-bit limit; three slot
    // digits always fit.
    if (!measure || !slot || *measure > 32767)
        throw BadInput("position " + text + ": expected MEASURE:SLOT, counted from 0");
    return {static_cast<std::int16_t>(*measure), static_cast<std::int16_t>(*slot)};
}

ChartPosition checked(const ChartData& chart, ChartPosition p, const std::string& what)
{
    // `what` names the option in the message, as in "cursor 40:0 lies outside the chart".
    if (!chart.isValid(p))
        throw BadInput(what + " " + std::to_string(p.measure) + ":" + std::to_string(p.slot) + " lies outside the chart");
    return p;
}

// Staffs are kept whole on a page.
void writePdf(const std::string& path, ChartViewModel& view, const QtTextMetrics& fonts)
{
    QPdfWriter pdf(QString::fromStdString(path));
    pdf.setPageSize(QPageSize(QPageSize::A4));
    // At 96 dots per inch the page's pixels match screen pixels, so the chart lays out as it would
    // on screen.
    pdf.setResolution(96);
    pdf.setPageMargins(QMarginsF(12, 12, 12, 12), QPageLayout::Millimeter);
    pdf.setTitle(QStringLiteral("Chord chart"));
    pdf.setCreator(QStringLiteral("Plektora"));
    const QRect page = pdf.pageLayout().paintRectPixels(pdf.resolution());
    // Resizing the view to the printable area makes the layout wrap its staffs to the page width
    // before they are packed.
    view.resize({page.width(), page.height()});
    QPainter painter(&pdf);
    // An inactive painter means the writer could not open the file.
    if (!painter.isActive())
        throw BadInput(path + ": cannot be written");
    int pageTop = 0;
    const auto& staffs = view.layout().staffs();
    std::size_t s = 0;
    while (s < staffs.size()) {
        std::size_t end = s;
        // Staffs are packed greedily: each is added while the band from the first staff's top to
        // its own bottom fits the page, and end == s takes at least one staff even when it is
        // taller than the page. Example: on a 1000-pixel page, staffs spanning 0–300, 310–610,
        // 620–920 and 930–1230 give one page of three staffs and a second page starting at 930.
        while (end < staffs.size() && (staffs[end].bottom() - staffs[s].top <= page.height() || end == s))
            ++end;
        pageTop = staffs[s].top;
        const Rect band{0, pageTop, view.contentSize().width, staffs[end - 1].bottom()};
        painter.save();
        // Shifting by the band's top puts the first staff at the top of the printable area.
        painter.translate(0, -pageTop);
        paintDrawList(painter, view.paint(band), fonts);
        painter.restore();
        s = end;
        if (s < staffs.size())
            pdf.newPage();
    }
}

// The output panel of a picture lists the song's output, as far as the
// song names one.
class SongOutputs final : public OutputChooser {
public:
    explicit SongOutputs(SongEngine& engine)
    {
        const auto& extension = engine.extension();
        // Only an extension block with the output tag is read; otherwise the list stays empty.
        if (!extension || extension->tag != kOutputBlockTag)
            return;
        try {
            MemoryByteStream in(extension->bytes);
            const OutputBlock block = readOutputBlock(in);
            current_ = {block.name, block.item};
        } catch (const StreamError&) {
            // A damaged block lists nothing.
        }
    }
    std::vector<OutputEntry> outputEntries() override
    {
        // An output without a name is listed as nothing.
        if (current_.name.empty())
            return {};
        return {{current_.name, current_.item}};
    }
    OutputChoice currentOutput() const override { return current_; }
    // The remaining methods answer as if no instrument were installed or ready, and they ignore a
    // selection.
    std::filesystem::path installedInstrument(std::string_view) const override { return {}; }
    void selectOutput(const OutputChoice&, const std::filesystem::path&) override {}
    bool instrumentReady() const override { return false; }

private:
    OutputChoice current_;
};

struct Stroke {
    int kind = 0;
    bool up = false;
    // One velocity per string, string 0 the highest; −1 means no bar for that string.
    std::array<int, 6> velocities{};
};

// KIND:up|down:V0,...,V5 — the kind as the touch view numbers it (0
// normal, 1 muted, 2 slow, 3 strings, 5 top), string 0 the highest, -1 no bar.
Stroke parseStroke(const std::string& text)
{
    const std::string usage = "--show-stroke " + text + ": expected KIND:up|down:V0,V1,V2,V3,V4,V5";
    const auto first = text.find(':');
    const auto second = first == std::string::npos ? first : text.find(':', first + 1);
    // Both colons must be present, or the text is refused.
    if (second == std::string::npos)
        throw BadInput(usage);
    Stroke stroke;
    const auto kind = number(std::string_view(text).substr(0, first), 1);
    // KIND is a single digit, so 4 and anything above 5 fail.
    if (!kind || (*kind > 3 && *kind != 5))
        throw BadInput(usage + " (KIND 0, 1, 2, 3 or 5)");
    stroke.kind = *kind;
    const std::string direction = text.substr(first + 1, second - first - 1);
    if (direction != "up" && direction != "down")
        throw BadInput(usage);
    stroke.up = direction == "up";
    std::string_view rest = std::string_view(text).substr(second + 1);
    for (std::size_t i = 0; i < 6; ++i) {
        const auto comma = rest.find(',');
        // Each of the first five values must end with a comma and the sixth must not, so the text
        // holds exactly five commas. "0:down:100,90,-1,80,70,60" is accepted; with a seventh value
        // the sixth still has a comma and is refused.
        if ((comma == std::string_view::npos) != (i == 5))
            throw BadInput(usage);
        const std::string_view item = rest.substr(0, comma);
        // Only the exact text -1 is a negative value; any other sign fails number.
        const bool none = item == "-1";
        const auto velocity = none ? std::optional<int>(-1) : number(item, 3);
        if (!velocity || *velocity > 127)
            throw BadInput(usage + " (velocities -1..127)");
        stroke.velocities[i] = *velocity;
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    }
    return stroke;
}

int drawPanel(const std::string& which, const std::string& songPath, const std::vector<std::string>& sets,
              const std::string& strokeText, const std::string& output)
{
    const std::optional<int> tab = tabNamed(which);
    // The id 224 is let through without a tab; no tab is chosen for it, and the container keeps
    // whatever showStored shows.
    if (!tab && which != "224")
        throw BadInput("panel " + which + ": no such tab (Output, Main, Rhythm Library, Arpeggiation, Velocity, "
                                          "Voice control, Chart settings, or their dialog ids)");
    // The extension check ignores case, so .PNG also passes.
    if (!QString::fromStdString(output).toLower().endsWith(QStringLiteral(".png")))
        throw BadInput(output + ": a panel's picture is a .png");
    const std::optional<Stroke> stroke = strokeText.empty() ? std::nullopt : std::optional(parseStroke(strokeText));

    StderrPrompter prompter;
    // The engine is built without a rhythm library. A song, when given, is loaded into it before
    // the --set values are applied over its Knobs.
    SongEngine engine(nullptr, prompter);
    if (!songPath.empty()) {
        const DocumentLoad load = loadDocument(engine, nullptr, songPath);
        if (!load.ok)
            throw BadInput(load.error);
    }
    try {
        cli::applyKnobAssignments(engine.knobs(), sets);
    } catch (const cli::BadInput& error) {
        // Rethrown as this file's BadInput, so the message leaves the same way as other input
        // errors.
        throw BadInput(error.what());
    }
    SongOutputs outputs(engine);
    PanelServices services;
    services.outputs = &outputs;
    std::int32_t shown = kEmptyPageId;
    ParametersContainer container(engine.knobs(), shown, services);
    container.showStored();
    if (tab)
        container.chooseTab(*tab);
    if (stroke) {
        VoiceBalanceGraph* graph = container.panel()->graph();
        if (graph == nullptr)
            throw BadInput("--show-stroke: only the Velocity panel has the graph");
        graph->showStroke(stroke->kind, stroke->up);
        for (int string = 0; string < 6; ++string)
            if (stroke->velocities[std::size_t(string)] >= 0)
                graph->showString(string, stroke->velocities[std::size_t(string)]);
    }
    const QSize panelSize = container.panel()->size();
    // The window is as wide as the wider of the panel and the tab bar, and as tall as both
    // stacked.
    container.resize(std::max(panelSize.width(), container.tabBar()->sizeHint().width()),
                     container.tabBar()->sizeHint().height() + panelSize.height());
    container.show();
    // Showing the container and processing pending events lets the widgets lay out and polish
    // before the grab.
    QCoreApplication::processEvents();
    const QImage image = container.grab().toImage();
    if (!image.save(QString::fromStdString(output), "PNG"))
        throw BadInput(output + ": cannot be written");
    // On success the written path goes to stdout as one line.
    std::cout << output << "\n";
    return 0;
}

int run(int argc, char** argv)
{
    CLI::App app{"plektora-draw: pictures of a chord chart, painted as the editor paints it"};
    app.require_subcommand(1);
    CLI::App* chart = app.add_subcommand("chart", "Draw a song's or chart's chord chart to PNG or PDF");
    std::string input, output, cursor, select, playback, source = "chart";
    int width = 760;
    bool locked = false, noNotes = false;
    chart->add_option("file", input, "A song (.ptx), chart file (.cht) or text chart (.txt)")->required();
    chart->add_option("-o,--output", output, "The picture: .png, or .pdf for A4 pages")->required();
    chart->add_option("--width", width, "Width in pixels of a PNG")->check(CLI::Range(200, 8000))->capture_default_str();
    chart->add_option("--cursor", cursor, "The cursor at MEASURE:SLOT");
    chart->add_option("--select", select, "A multi-selection MEASURE:SLOT-MEASURE:SLOT");
    chart->add_option("--playback", playback, "The playback mark at MEASURE:SLOT");
    chart->add_flag("--locked", locked, "The chart locked");
    chart->add_flag("--no-position-notes", noNotes, "Without the position notes and the clef");
    chart->add_option("--chord-source", source, "chart, or keyboard (grey: the chart is not the chord source)")
        ->check(CLI::IsMember({"chart", "keyboard"}));
    CLI::App* panel = app.add_subcommand("panel", "Draw a parameter panel with its tabs to PNG");
    std::string which, song, stroke, panelOutput;
    std::vector<std::string> sets;
    panel->add_option("tab", which, "The tab's name (\"Velocity\") or its dialog id (173)")->required();
    panel->add_option("--song", song, "A song (.ptx), chart file or text chart whose Knobs the panel shows");
    panel->add_option("--set", sets, "A Knob value, CODE=VALUE (repeatable)");
    panel->add_option("--show-stroke", stroke,
                      "The voice balance graph's bars: KIND:up|down:V0,...,V5 (string 0 the highest, -1 none)");
    panel->add_option("-o,--output", panelOutput, "The picture (.png)")->required();
    // On a parse error or --help, the macro returns from run with CLI11's exit code before Qt
    // starts.
    CLI11_PARSE(app, argc, argv);

    // Set before QApplication is built, so no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    // Qt sees only the program name, so it reads none of the tool's options.
    char* qtArgv[] = {argv[0], nullptr};
    QApplication qt(qtArgc, qtArgv);
    if (panel->parsed())
        return drawPanel(which, song, sets, stroke, panelOutput);

    RhythmLibrary library;
    RhythmLibrary* lib = nullptr;
    // A library that fails to open leaves lib null, and loading then decides whether the input
    // needed it.
    try {
        LibraryPathOptions options;
        library.OpenLibrary(resolveLibraryPaths(options));
        lib = &library;
    } catch (const std::exception&) {
        // Songs and chart files still draw; a text chart says it needs the library.
    }
    StderrPrompter prompter;
    SongEngine engine(lib, prompter);
    const DocumentLoad load = loadDocument(engine, lib, input);
    if (!load.ok)
        throw BadInput(load.error);

    QtTextMetrics fonts;
    ChartViewSettings settings;
    settings.positionNotes = !noNotes;
    ChartViewModel view(engine.chart(), engine.knobs(), fonts, settings);
    // The width drives the layout. The PNG below is painted at the whole content size, not at this
    // height.
    view.resize({width, 600});
    view.setCursor(cursor.empty() ? ChartPosition{0, 0} : checked(engine.chart(), parsePosition(cursor), "cursor"));
    if (!select.empty()) {
        // The range is split at the first dash; positions contain none, so the rest is the end
        // position.
        const auto dash = select.find('-');
        if (dash == std::string::npos)
            throw BadInput("--select " + select + ": expected MEASURE:SLOT-MEASURE:SLOT");
        view.selectRange(checked(engine.chart(), parsePosition(select.substr(0, dash)), "selection"),
                         checked(engine.chart(), parsePosition(select.substr(dash + 1)), "selection"));
    }
    if (!playback.empty())
        view.playbackAt(checked(engine.chart(), parsePosition(playback), "playback"));
    view.setLocked(locked);
    // A ChartEnable mail with 0 draws the chart grey, as when it is not the chord source.
    if (source == "keyboard")
        view.onMail(makeMail(MailKind::ChartEnable, 0));

    // The extension is compared without case, so .PDF and .Png count.
    const std::string lower = QString::fromStdString(output).toLower().toStdString();
    if (lower.ends_with(".pdf")) {
        writePdf(output, view, fonts);
    } else if (lower.ends_with(".png")) {
        const Size size = view.contentSize();
        QImage image(size.width, size.height, QImage::Format_RGB32);
        QPainter painter(&image);
        paintDrawList(painter, view.paint({0, 0, size.width, size.height}), fonts);
        // The painter is ended before saving so that all drawing is finished on the image.
        painter.end();
        if (!image.save(QString::fromStdString(output), "PNG"))
            throw BadInput(output + ": cannot be written");
    } else {
        throw BadInput(output + ": the picture must be .png or .pdf");
    }
    std::cout << output << "\n";
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    try {
        return run(argc, argv);
    } catch (const BadInput& error) {
        std::cerr << "plektora-draw: " << error.what() << "\n";
        return 2;
    } catch (const std::exception& error) {
        std::cerr << "plektora-draw: " << error.what() << "\n";
        return 2;
    }
}
