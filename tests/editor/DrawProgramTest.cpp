// plektora-draw, run as users run it: its PNG read back and checked against
// the chart view's own layout, its PDF pages, and its answer to bad input.

#include "editor/model/ChartViewModel.h"
#include "editor/qt/QtTextMetrics.h"
#include "panels/PanelTemplate.h"
#include "platform/Prompter.h"
#include "song/SongEngine.h"
#include "tests/song/ChartTestSupport.h"
#include "tests/support/RunProgram.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>

#include <filesystem>
#include <fstream>

namespace ptx::editor {
namespace {

namespace fs = std::filesystem;

// A folder of the running test's own: CTest runs the cases as parallel
// processes, and a chart file shared by two of them is drawn with the other's
// length.
fs::path testFolder()
{
    return fs::path(PTX_TEST_TMP) / "draw" / ::testing::UnitTest::GetInstance()->current_test_info()->name();
}

// One QGuiApplication for the whole process, made on the first call on Qt's offscreen platform so
// fonts and images work with no display; the variable must be set before the application is
// constructed.
void guiApp()
{
    // argc and argv are static because Qt requires them to outlive the QGuiApplication built from
    // them.
    static int argc = 1;
    static char name[] = "draw_tests";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QGuiApplication(argc, argv);
    }();
    (void)app;
}

struct Drawn {
    fs::path dir = testFolder();
    fs::path chart = dir / "four.cht";
    ScriptedPrompter prompter;
    SongEngine engine{nullptr, prompter};

    Drawn()
    {
        fs::create_directories(dir);
        engine.chart().setSongLength(8);
        engine.chart().setChord(test::at(1), test::chordOf(4, 2));
        // EXPECT rather than ASSERT, since gtest's ASSERT cannot be used in a constructor.
        EXPECT_TRUE(engine.saveChart(chart));
    }
    test::ProgramResult draw(std::vector<std::string> args)
    {
        args.insert(args.begin(), {"chart", chart.string()});
        return test::runProgram(PTX_DRAW_PATH, args, 60);
    }
};

TEST(DrawProgram, StaffLinesOnTheComputedRowsTheCursorAndTheGreyBackground)
{
    guiApp();
    Drawn d;
    const fs::path png = d.dir / "four.png";
    // The cursor at 1:2 and a keyboard chord source are what the red slash and the grey background
    // below are checked against.
    const auto run = d.draw({"-o", png.string(), "--width", "700", "--cursor", "1:2", "--chord-source", "keyboard"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const QImage image(QString::fromStdString(png.string()));
    ASSERT_FALSE(image.isNull());

    QtTextMetrics metrics; // the same fonts, the same layout
    // The test lays the same chart out itself at the same width with Qt's metrics, so staff rows
    // and the cursor slot can be compared with the image pixel for pixel.
    ChartViewModel view(d.engine.chart(), d.engine.knobs(), metrics);
    view.resize({700, 400});
    const ChartLayout& layout = view.layout();
    EXPECT_EQ(image.width(), 700);
    EXPECT_EQ(image.height(), view.contentSize().height);
    // A corner pixel outside every staff shows the grey background.
    EXPECT_EQ(image.pixel(3, 3), qRgb(0xC4, 0xC4, 0xC4));
    for (const StaffGeometry& g : layout.staffs())
        for (int line = 0; line < 5; ++line) {
            const int y = g.line1 + 4 * line;
            int grey = 0;
            // Twenty pixels are skipped at each end and only three quarters of the row must be
            // grey, leaving room for barlines, text and the cursor crossing a line.
            for (int x = g.left + 20; x < g.right - 20; ++x)
                grey += image.pixel(x, y) == qRgb(0x7F, 0x7F, 0x7F);
            EXPECT_GT(grey, (g.right - g.left - 40) * 3 / 4) << "staff line at y " << y;
        }
    // The cursor's slash is red, from (x + 4, line 1 + 4) to (x - 4, line 1 + 12).
    const SlotGeometry& cursor = *layout.slot(test::at(1, 2));
    const int line1 = layout.staffs()[0].line1;
    int red = 0;
    for (int y = line1 + 4; y <= line1 + 12; ++y)
        for (int x = cursor.x - 5; x <= cursor.x + 5; ++x)
            red += image.pixel(x, y) == qRgb(255, 0, 0);
    // The slash is searched in a box ±5 around the slot's x over its eight rows, so a small shift
    // in antialiasing still leaves more than 8 red pixels.
    EXPECT_GT(red, 8);
}

TEST(DrawProgram, APdfOfA4Pages)
{
    Drawn d;
    // Two hundred measures at four to a staff make 50 staffs; the chart is saved again so the
    // program reads the new length.
    d.engine.chart().setSongLength(200);
    ASSERT_TRUE(d.engine.saveChart(d.chart));
    const fs::path pdf = d.dir / "long.pdf";
    const auto run = d.draw({"-o", pdf.string()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::ifstream in(pdf, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(bytes.rfind("%PDF", 0), 0u);
    std::size_t pages = 0;
    // The trailing newline keeps "/Type /Pages" from being counted as a page.
    for (std::size_t at = bytes.find("/Type /Page\n"); at != std::string::npos; at = bytes.find("/Type /Page\n", at + 1))
        ++pages;
    EXPECT_GT(pages, 1u); // 50 staffs do not fit one page
}

// The Velocity panel with a stroke shown: the bar of the highest string in
// the graph's right column, the dark green of normal strums, with its
// white triangle; every tab draws.
TEST(DrawProgram, APanelWithItsTabsAndTheGraphsBars)
{
    guiApp();
    const fs::path dir = testFolder();
    fs::create_directories(dir);
    const fs::path png = dir / "velocity.png";
    // The Velocity tab with knob VB0v set to 100 and a stroke of kind 0, down, velocity 127 on
    // string 0, 64 on string 5 and none on the others.
    const auto run = test::runProgram(PTX_DRAW_PATH,
                                      {"panel", "Velocity", "--set", "VB0v=100", "--show-stroke",
                                       "0:down:127,-1,-1,-1,-1,64", "-o", png.string()}, 60);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const QImage image(QString::fromStdString(png.string()));
    ASSERT_FALSE(image.isNull());
    const PanelTemplate& velocity = *findPanelTemplate(173);
    EXPECT_EQ(image.width(), velocity.width);
    const PanelControl& graph = *velocity.find(9002);
    // The image is the panel template's size plus a strip of tabs above, so every y inside the
    // panel is offset by that strip's height.
    const int tabs = image.height() - velocity.height;
    // Column 5 (string 0) and column 0 (string 5) of the plot inside the graph.
    const int step = (graph.width - 8 - 16) / 5;
    // Samples 2 pixels into a column, counting up from 4 pixels above the graph's bottom edge.
    auto at = [&](int column, int yFromBottom) {
        return image.pixel(graph.x + 4 + column * step + 2, tabs + graph.y + graph.height - 4 - yFromBottom);
    };
    EXPECT_EQ(at(5, 2), qRgb(0, 85, 0)) << "a bar in kind 0's dark colour";
    EXPECT_EQ(at(0, 2), qRgb(0, 85, 0));
    EXPECT_EQ(at(1, 2), qRgb(0, 0, 0)) << "no bar on string 4";
    int white = 0;
    for (int y = tabs + graph.y; y < tabs + graph.y + 30; ++y)
        for (int x = graph.x + 4 + 5 * step; x < graph.x + 4 + 5 * step + 16; ++x)
            white += image.pixel(x, y) == qRgb(255, 255, 255);
    EXPECT_GT(white, 10) << "the triangle at the top of the full bar";

    // Every tab must draw, whether named or given by number.
    for (const char* tab : {"Output", "Main", "Rhythm Library", "Arpeggiation", "Voice control", "Chart settings", "224"}) {
        const auto drawn = test::runProgram(PTX_DRAW_PATH, {"panel", tab, "-o", (dir / "tab.png").string()}, 60);
        EXPECT_EQ(drawn.exitCode, 0) << tab << ": " << drawn.err;
    }
}

TEST(DrawProgram, BadInputExitsTwoWithTheReason)
{
    Drawn d;
    const fs::path damaged = d.dir / "damaged.cht";
    // The length is passed because the bytes include NULs that would end a plain C string.
    std::ofstream(damaged, std::ios::binary) << std::string("\x10\x00\x00\x00\xff", 5);
    struct Case {
        std::vector<std::string> args;
        std::string says;
    };
    // Each case is a bad file, position, format, tab, stroke or knob code; "173" picks the
    // Velocity panel by number, so its cases reach the stroke parser.
    const Case cases[] = {
        {{"chart", (d.dir / "gone.cht").string(), "-o", (d.dir / "x.png").string()}, "- not found."},
        {{"chart", damaged.string(), "-o", (d.dir / "x.png").string()}, "File: " + damaged.string() + "  - "},
        {{"chart", d.chart.string(), "-o", (d.dir / "x.png").string(), "--cursor", "99:0"}, "outside the chart"},
        {{"chart", d.chart.string(), "-o", (d.dir / "x.gif").string()}, ".png or .pdf"},
        {{"panel", "Tempo", "-o", (d.dir / "x.png").string()}, "panel Tempo: no such tab"},
        {{"panel", "Main", "-o", (d.dir / "x.pdf").string()}, "a panel's picture is a .png"},
        {{"panel", "Main", "--show-stroke", "0:down:127,-1,-1,-1,-1,-1", "-o", (d.dir / "x.png").string()},
         "only the Velocity panel has the graph"},
        {{"panel", "173", "--show-stroke", "0:sideways:1,1,1,1,1,1", "-o", (d.dir / "x.png").string()},
         "expected KIND:up|down"},
        {{"panel", "173", "--show-stroke", "4:up:1,1,1,1,1,1", "-o", (d.dir / "x.png").string()}, "KIND 0, 1, 2, 3 or 5"},
        {{"panel", "173", "--show-stroke", "0:up:1,1,1,1,1", "-o", (d.dir / "x.png").string()}, "expected KIND"},
        {{"panel", "173", "--show-stroke", "0:up:1,1,1,1,1,200", "-o", (d.dir / "x.png").string()}, "velocities -1..127"},
        {{"panel", "Velocity", "--set", "ZZZZ=1", "-o", (d.dir / "x.png").string()}, "no knob with code 'ZZZZ'"},
    };
    // Every rejection must exit with 2 and name its reason on stderr.
    for (const Case& c : cases) {
        const auto run = test::runProgram(PTX_DRAW_PATH, c.args, 60);
        EXPECT_EQ(run.exitCode, 2) << c.says;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    }
}

} // namespace
} // namespace ptx::editor
