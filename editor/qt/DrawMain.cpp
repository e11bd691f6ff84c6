// plektora-draw: pictures of a chord chart, painted by the chart view's own
// code on Qt's offscreen platform.
//   plektora-draw chart <song.ptx | chart.cht | chart.txt> -o chart.png|chart.pdf
//       [--width W] [--cursor M:S] [--select M:S-M:S] [--playback M:S]
//       [--locked] [--no-position-notes] [--chord-source keyboard]
// Positions count from 0 (measure 0 is the first), as in plektora. A PNG
// holds the whole chart at the given width; a PDF lays it out on A4 pages,
// whole staffs to a page, for printing. Exit codes: 0 done, 2 bad input
// (one line on stderr, the reader's reason for a damaged file).

#include "editor/model/ChartViewModel.h"
#include "editor/model/DocumentFiles.h"
#include "editor/qt/DrawListPainter.h"
#include "editor/qt/QtTextMetrics.h"
#include "library/LibraryPaths.h"
#include "library/RhythmLibrary.h"
#include "platform/Prompter.h"
#include "song/SongEngine.h"

#include <CLI/CLI.hpp>

#include <QGuiApplication>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <cstdio>
#include <iostream>
#include <optional>
#include <string_view>
#include <stdexcept>

namespace {

using namespace ptx;
using namespace ptx::editor;

struct BadInput : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A number of at most `digits` digits, the whole text.
std::optional<int> number(std::string_view text, std::size_t digits)
{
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
    const auto measure = colon == std::string::npos ? std::nullopt : number(std::string_view(text).substr(0, colon), 5);
    const auto slot = colon == std::string::npos ? std::nullopt : number(std::string_view(text).substr(colon + 1), 3);
    if (!measure || !slot || *measure > 32767)
        throw BadInput("position " + text + ": expected MEASURE:SLOT, counted from 0");
    return {static_cast<std::int16_t>(*measure), static_cast<std::int16_t>(*slot)};
}

ChartPosition checked(const ChartData& chart, ChartPosition p, const std::string& what)
{
    if (!chart.isValid(p))
        throw BadInput(what + " " + std::to_string(p.measure) + ":" + std::to_string(p.slot) + " lies outside the chart");
    return p;
}

// Staffs are kept whole on a page.
void writePdf(const std::string& path, ChartViewModel& view, const QtTextMetrics& fonts)
{
    QPdfWriter pdf(QString::fromStdString(path));
    pdf.setPageSize(QPageSize(QPageSize::A4));
    pdf.setResolution(96);
    pdf.setPageMargins(QMarginsF(12, 12, 12, 12), QPageLayout::Millimeter);
    pdf.setTitle(QStringLiteral("Chord chart"));
    pdf.setCreator(QStringLiteral("Plektora"));
    const QRect page = pdf.pageLayout().paintRectPixels(pdf.resolution());
    view.resize({page.width(), page.height()});
    QPainter painter(&pdf);
    if (!painter.isActive())
        throw BadInput(path + ": cannot be written");
    int pageTop = 0;
    const auto& staffs = view.layout().staffs();
    std::size_t s = 0;
    while (s < staffs.size()) {
        std::size_t end = s;
        while (end < staffs.size() && (staffs[end].bottom() - staffs[s].top <= page.height() || end == s))
            ++end;
        pageTop = staffs[s].top;
        const Rect band{0, pageTop, view.contentSize().width, staffs[end - 1].bottom()};
        painter.save();
        painter.translate(0, -pageTop);
        paintDrawList(painter, view.paint(band), fonts);
        painter.restore();
        s = end;
        if (s < staffs.size())
            pdf.newPage();
    }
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
    CLI11_PARSE(app, argc, argv);

    qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QGuiApplication qt(qtArgc, qtArgv);

    RhythmLibrary library;
    RhythmLibrary* lib = nullptr;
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
    view.resize({width, 600});
    view.setCursor(cursor.empty() ? ChartPosition{0, 0} : checked(engine.chart(), parsePosition(cursor), "cursor"));
    if (!select.empty()) {
        const auto dash = select.find('-');
        if (dash == std::string::npos)
            throw BadInput("--select " + select + ": expected MEASURE:SLOT-MEASURE:SLOT");
        view.selectRange(checked(engine.chart(), parsePosition(select.substr(0, dash)), "selection"),
                         checked(engine.chart(), parsePosition(select.substr(dash + 1)), "selection"));
    }
    if (!playback.empty())
        view.playbackAt(checked(engine.chart(), parsePosition(playback), "playback"));
    view.setLocked(locked);
    if (source == "keyboard")
        view.onMail(makeMail(MailKind::ChartEnable, 0));

    const std::string lower = QString::fromStdString(output).toLower().toStdString();
    if (lower.ends_with(".pdf")) {
        writePdf(output, view, fonts);
    } else if (lower.ends_with(".png")) {
        const Size size = view.contentSize();
        QImage image(size.width, size.height, QImage::Format_RGB32);
        QPainter painter(&image);
        paintDrawList(painter, view.paint({0, 0, size.width, size.height}), fonts);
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
