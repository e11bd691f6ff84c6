// The library browse state that every pattern of a song, a bank or the
// clipboard carries. A refused state leaves the state as it was; a state
// that reads is written and read back equal, and the statements the
// library pages build from it run on the factory library.

#include "library/BrowseCaptions.h"
#include "library/BrowseQueryBuilder.h"
#include "library/model/LibraryBrowseState.h"
#include "library/LibraryError.h"
#include "library/SqliteDb.h"
#include "platform/ByteStreams.h"
#include "tests/fuzz/FuzzSupport.h"

using namespace ptx;
using namespace ptx::fuzz;

namespace {

std::vector<std::uint8_t> written(const LibraryBrowseState& state)
{
    ByteArrayStream out;
    state.Write(out);
    return out.takeBytes();
}

// The rows are read to the end: a state from a file must give statements
// the database accepts, whatever it holds.
void run(const BoundSql& statement)
{
    SqliteStatement query = factoryLibrary().db().prepare(statement);
    for (int rows = 0; rows < 10000 && query.step(); ++rows) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    LibraryBrowseState state;
    try {
        MemoryByteStream in(Bytes(data, size));
        state.Read(in);
    } catch (const StreamError&) {
        require(state == LibraryBrowseState(), "a refused state changed the state");
        return 0;
    }

    const std::vector<std::uint8_t> first = written(state);
    LibraryBrowseState again;
    MemoryByteStream reread(first);
    again.Read(reread); // a state we wrote must not throw
    require(again == state, "a written state reads back different");

    (void)RootCaption(state);
    run(BuildStyleQuery(state).statement);
    run(BuildPatternQuery(state).statement);
    run(BuildSongQuery(state));
    return 0;
}
