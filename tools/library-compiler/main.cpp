// plektora-libc: compiles the factory rhythm library's source (data/library/)
// into the shipped files StylesNormal.db and UserBanksTemplate.db. Run by
// the build; a problem in the source is printed as "file:line: problem" on
// stderr, fails the run (exit 1) and leaves the previous files untouched.
//
//   plektora-libc --source data/library --out build/data

#include "library/LibraryError.h"
#include "library/LibraryPaths.h"
#include "tools/library-compiler/FactoryLibraryWriter.h"
#include "tools/library-compiler/LibrarySourceCheck.h"
#include "tools/library-compiler/LibrarySourceReader.h"

#include <filesystem>
#include <iostream>
#include <string_view>

namespace {

constexpr int kExitProblems = 1;
constexpr int kExitUsage = 2;

int usage()
{
    std::cerr << "usage: plektora-libc --source <source folder> --out <output folder>\n";
    return kExitUsage;
}

int reportProblems(const std::vector<ptx::SourceProblem>& problems, const std::filesystem::path& source)
{
    for (const ptx::SourceProblem& p : problems)
        std::cerr << (source / p.where.file).string() << p.text().substr(p.where.file.size()) << '\n';
    std::cerr << "plektora-libc: " << problems.size() << " problem(s); no library written\n";
    return kExitProblems;
}

} // namespace

int main(int argc, char** argv)
{
    std::filesystem::path source, out;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string_view option = argv[i];
        if (option == "--source")
            source = argv[i + 1];
        else if (option == "--out")
            out = argv[i + 1];
        else
            return usage();
    }
    if (argc != 5 || source.empty() || out.empty())
        return usage();

    ptx::SourceReadResult read = ptx::readLibrarySourceFolder(source);
    if (!read.problems.empty())
        return reportProblems(read.problems, source);
    const ptx::CompiledLibrary compiled = ptx::compileLibrarySource(read.source);
    if (!compiled.ok())
        return reportProblems(compiled.problems, source);
    try {
        std::filesystem::create_directories(out);
        ptx::writeFactoryLibrary(read.source, compiled, out / ptx::kFactoryFileName);
        ptx::writeUserBanksTemplate(out / ptx::kUserTemplateFileName);
    } catch (const std::exception& e) {
        std::cerr << "plektora-libc: " << e.what() << '\n';
        return kExitProblems;
    }
    std::cout << "plektora-libc: " << read.source.styles.size() << " styles, " << compiled.patterns.size()
              << " patterns -> " << (out / ptx::kFactoryFileName).string() << '\n';
    return 0;
}
