// The application profile (an INI file the user may edit by hand). A
// profile that parses is written as text and parsed again: the text must
// stay the same, and every value read back the same.

#include "platform/Profile.h"
#include "tests/fuzz/FuzzSupport.h"

using namespace ptx;
using namespace ptx::fuzz;

namespace {

// An "Undocumented" number as the engine reads one.
constexpr TunableInt kStripHoleStep{"StripHoleStep", 240, 1, 960 * 16};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const Profile profile = Profile::parse(text);
    const std::int32_t step = profile.tunable(kStripHoleStep);
    require(step >= kStripHoleStep.min && step <= kStripHoleStep.max, "a tunable outside its range");
    (void)profile.getInt("General", "StartSong", 0);
    (void)profile.getString("Undocumented", "StartSong", "");

    const std::string first = profile.text();
    const Profile again = Profile::parse(first);
    require(again.text() == first, "second writing differs");
    require(again.tunable(kStripHoleStep) == step, "a tunable reads back different");
    return 0;
}
