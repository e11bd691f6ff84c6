
/*
 * Builds throwaway rhythm libraries on disk for the library tests. freshTestDir gives each running
 * test its own emptied folder, libraryPathsIn lays out the factory and user subfolders,
 * makeEmptyLibrary writes the schema files, and makeSampleLibrary adds the sample factory rows.
 * addSampleUserContent then runs user rows through an opened library's connection.
 * SampleLibraryTest::SetUp chains these in that order: factory rows are written before the library
 * is opened, and user rows only after it.
 */
#include "tests/library/SampleLibrary.h"

#include "library/LibrarySchema.h"
#include "library/SqliteDb.h"

namespace ptx::test {

namespace {

// A raw string, so 'Back\slash' reaches SQLite with a real backslash; SQL string literals do not
// treat it as an escape.
constexpr const char* kSampleFactoryRows = R"sql(
INSERT INTO Meters VALUES (1, '4/4'), (2, '3/4'), (3, '6/8');
INSERT INTO Feels VALUES (1, 'Straight'), (2, 'Shuffle');
INSERT INTO Textures VALUES (1, 'Strum'), (2, 'Picking');
INSERT INTO Volumes VALUES (1, 'Volume 1'), (2, 'Volume 2');
INSERT INTO Collections VALUES (1, 'Basics');
INSERT INTO Kinds VALUES (1, 'Rock'), (2, 'Ballad');
INSERT INTO Patches VALUES (1, 'Nylon');
INSERT INTO TempoGroups VALUES (1, 'Slow', 40, 89), (2, 'Fast', 90, 240);
INSERT INTO Songs (SongID, SongName, SongPath) VALUES (1, 'Funky Demo', 'demos'), (2, 'Waltz Demo', 'demos');
-- StyleID, Name, TextureID, MeterID, FeelID, Tempo, Tempo1, Tempo2, VolumeID, CollectionID, SongID, Comment
INSERT INTO Styles VALUES
    (1, 'Funk',        1, 1,    1, 100, 90, 120, 1, 1,    1,    'Sixteenths'),
    (2, 'Ballad',      2, NULL, 1, 70,  60, 80,  1, NULL, NULL, NULL),
    (3, 'Waltz',       1, 2,    2, 80,  70, 100, 2, NULL, 2,    NULL),
    (4, 'Name',        1, 1,    1, 120, 100, 140, 2, NULL, NULL, NULL),
    (5, 'Say "Quiet"', 2, 1,    1, 100, 90, 110, 2, NULL, NULL, NULL),
    (6, 'Under_score', 1, 1,    1, 100, 90, 110, 2, NULL, NULL, NULL),
    (7, '100% Rock',   1, 1,    1, 130, 120, 140, 2, NULL, NULL, NULL),
    (8, 'Back\slash',  1, 1,    1, 100, 90, 110, 2, NULL, NULL, NULL);
INSERT INTO StyleKind VALUES (1, 1), (2, 1), (2, 2);
INSERT INTO StylePatch VALUES (1, 1);
-- PatternID, StyleID, PName, Number, Data, Attribute
INSERT INTO Patterns VALUES
    (1, 1, 'Funk A', 1, x'0101', 7),
    (2, 1, 'Funk B', 2, x'0102', 0),
    (3, 2, 'Ballad A', 1, x'0201', 0),
    (4, 2, 'Ballad B', 2, x'0202', 0),
    (5, 3, 'Waltz A', 1, x'0301', 0),
    (6, 4, 'Plain', 1, x'0401', 0),
    (7, 5, 'Quiet A', 1, x'0501', 0),
    (8, 6, 'Under A', 1, x'0601', 0),
    (9, 7, 'Rock A', 1, x'0701', 0),
    (10, 8, 'Slash A', 1, x'0801', 0);
)sql";

// Every table carries the user. prefix, so these rows run only on a connection that has a database
// attached under that name, which is why they go through the opened library rather than the
// factory SqliteDb. Pattern 3 is in both labels and 100000 is a user-stored pattern, so banked,
// double-banked and user patterns are all present.
constexpr const char* kSampleUserRows = R"sql(
INSERT INTO user.Labels VALUES (1, 'Favourites'), (2, 'Gig');
INSERT INTO user.Patterns VALUES (100000, 'PName', x'AA'), (100001, 'Other', x'BB');
INSERT INTO user.PatternLabel VALUES (1, 1), (3, 1), (3, 2), (100000, 1);
)sql";

} // namespace

std::filesystem::path freshTestDir()
{
    // current_test_info is null outside a running test, so this may only be called from a test
    // body or fixture SetUp.
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string("library_") + info->test_suite_name() + "_" + info->name();
    // Parameterized tests put '/' into suite and test names, which would otherwise create nested
    // folders.
    for (char& ch : name)
        if (ch == '/')
            ch = '_';
    const auto dir = std::filesystem::path(PTX_TEST_TMP) / name;
    // Clears leftovers from an earlier run; removing a path that does not exist is not an error.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

LibraryPaths libraryPathsIn(const std::filesystem::path& dir)
{
    std::filesystem::create_directories(dir / "factory");
    std::filesystem::create_directories(dir / "user");
    // The user file path is only named here; nothing creates that file.
    return LibraryPaths{dir / "factory", dir / "user" / kUserFileName};
}

LibraryPaths makeEmptyLibrary(const std::filesystem::path& dir)
{
    const LibraryPaths paths = libraryPathsIn(dir);
    createFactoryFile(paths.factoryFile());
    createUserTemplateFile(paths.templateFile());
    return paths;
}

LibraryPaths makeSampleLibrary(const std::filesystem::path& dir)
{
    const LibraryPaths paths = makeEmptyLibrary(dir);
    // The connection object lives only in this function's scope, ending before the paths are
    // returned to the caller.
    SqliteDb db(paths.factoryFile(), SqliteDb::Mode::ReadWrite);
    db.execute(kSampleFactoryRows);
    return paths;
}

void addSampleUserContent(RhythmLibrary& library)
{
    library.db().execute(kSampleUserRows);
}

void SampleLibraryTest::SetUp()
{
    paths = makeSampleLibrary(freshTestDir());
    library.OpenLibrary(paths);
    addSampleUserContent(library);
}

} // namespace ptx::test
