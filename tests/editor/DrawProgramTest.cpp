// plektora-draw, run as users run it: its PNG read back and checked against
// the chart view's own layout, its PDF pages, and its answer to bad input.

#include "editor/model/ChartViewModel.h"
#include "editor/qt/QtTextMetrics.h"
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

void guiApp()
{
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
    fs::path dir = fs::path(PTX_TEST_TMP) / "draw";
    fs::path chart = dir / "four.cht";
    ScriptedPrompter prompter;
    SongEngine engine{nullptr, prompter};

    Drawn()
    {
        fs::create_directories(dir);
        engine.chart().setSongLength(8);
        engine.chart().setChord(test::at(1), test::chordOf(4, 2));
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
    const auto run = d.draw({"-o", png.string(), "--width", "700", "--cursor", "1:2", "--chord-source", "keyboard"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const QImage image(QString::fromStdString(png.string()));
    ASSERT_FALSE(image.isNull());

    QtTextMetrics metrics; // the same fonts, the same layout
    ChartViewModel view(d.engine.chart(), d.engine.knobs(), metrics);
    view.resize({700, 400});
    const ChartLayout& layout = view.layout();
    EXPECT_EQ(image.width(), 700);
    EXPECT_EQ(image.height(), view.contentSize().height);
    EXPECT_EQ(image.pixel(3, 3), qRgb(0xC4, 0xC4, 0xC4));
    for (const StaffGeometry& g : layout.staffs())
        for (int line = 0; line < 5; ++line) {
            const int y = g.line1 + 4 * line;
            int grey = 0;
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
    EXPECT_GT(red, 8);
}

TEST(DrawProgram, APdfOfA4Pages)
{
    Drawn d;
    d.engine.chart().setSongLength(200);
    ASSERT_TRUE(d.engine.saveChart(d.chart));
    const fs::path pdf = d.dir / "long.pdf";
    const auto run = d.draw({"-o", pdf.string()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::ifstream in(pdf, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(bytes.rfind("%PDF", 0), 0u);
    std::size_t pages = 0;
    for (std::size_t at = bytes.find("/Type /Page\n"); at != std::string::npos; at = bytes.find("/Type /Page\n", at + 1))
        ++pages;
    EXPECT_GT(pages, 1u); // 50 staffs do not fit one page
}

TEST(DrawProgram, BadInputExitsTwoWithTheReason)
{
    Drawn d;
    const fs::path damaged = d.dir / "damaged.cht";
    std::ofstream(damaged, std::ios::binary) << std::string("\x10\x00\x00\x00\xff", 5);
    struct Case {
        std::vector<std::string> args;
        std::string says;
    };
    const Case cases[] = {
        {{"chart", (d.dir / "gone.cht").string(), "-o", (d.dir / "x.png").string()}, "- not found."},
        {{"chart", damaged.string(), "-o", (d.dir / "x.png").string()}, "File: " + damaged.string() + "  - "},
        {{"chart", d.chart.string(), "-o", (d.dir / "x.png").string(), "--cursor", "99:0"}, "outside the chart"},
        {{"chart", d.chart.string(), "-o", (d.dir / "x.gif").string()}, ".png or .pdf"},
    };
    for (const Case& c : cases) {
        const auto run = test::runProgram(PTX_DRAW_PATH, c.args, 60);
        EXPECT_EQ(run.exitCode, 2) << c.says;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    }
}

} // namespace
} // namespace ptx::editor
