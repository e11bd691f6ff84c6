// The readers of outside files at their caps: each must stay linear however
// the bytes are arranged.

#include "knobs/FourCC.h"
#include "knobs/KnobTable.h"
#include "knobs/PresetRegistryStore.h"
#include "platform/ByteStreams.h"
#include "platform/Profile.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

std::filesystem::path profileFile(const char* name, const std::string& text)
{
    const auto path = std::filesystem::temp_directory_path()
        / ("plektora-reader-bench-" + std::to_string(::getpid()) + "-" + name + ".ini");
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

void loadProfile(benchmark::State& state, const std::filesystem::path& path)
{
    for (auto _ : state) {
        const ptx::Profile profile = ptx::Profile::load(path);
        benchmark::DoNotOptimize(profile.getInt("General", "k1", 0));
    }
    std::filesystem::remove(path);
}

// 10 MB in one line under a section: cut to the first MiB, and skipped.
void BM_ProfileOneLineOfTenMegabytes(benchmark::State& state)
{
    loadProfile(state, profileFile("one-line", "[General]\nk=" + std::string(10'000'000, 'x')));
}
BENCHMARK(BM_ProfileOneLineOfTenMegabytes)->Unit(benchmark::kMillisecond);

// A million distinct keys (about 10 MB): the first MiB is read.
void BM_ProfileOfAMillionEntries(benchmark::State& state)
{
    std::string text = "[General]\n";
    for (int i = 0; i < 1'000'000; ++i)
        text += "k" + std::to_string(i) + "=1\n";
    loadProfile(state, profileFile("entries", text));
}
BENCHMARK(BM_ProfileOfAMillionEntries)->Unit(benchmark::kMillisecond);

// The most presets one library may hold, in reverse name order.
void BM_PresetsFileOfTheMostPresets(benchmark::State& state)
{
    ptx::KnobCatalog catalog{ptx::knobTableRows(), ptx::knobTableShortNames()};
    ptx::ByteArrayStream file;
    file.writeInt32(1);
    file.writeUInt32(ptx::fourCC("KBRD"));
    file.writeInt32(1);
    file.writeInt32(0); // no members: names only
    file.writeInt32(ptx::kMaxPresetsPerLibrary);
    for (int i = ptx::kMaxPresetsPerLibrary; i > 0; --i)
        file.writeText("p" + std::to_string(i));
    file.writeInt32(0);
    for (auto _ : state) {
        ptx::PresetRegistryStore registry{catalog};
        ptx::MemoryByteStream in(file.bytes());
        registry.read(in);
        benchmark::DoNotOptimize(registry.changeCount());
    }
}
BENCHMARK(BM_PresetsFileOfTheMostPresets)->Unit(benchmark::kMillisecond);

} // namespace
