// A minimal VST 2 host for the host check: loads the plug-in given as the
// first argument, asks for an instance and closes it again. Exit code 0 when
// the plug-in gave an effect, 1 when it gave null, 2 when it could not load.
// The test copies this program under different names. With "--exit-open" as
// the second argument it resumes the instance and leaves the process with
// the instance still open and the library loaded, as hosts and plug-in
// scanners do that quit without closing what they opened.

#include "plugin/vst2/AEffect.h"
#include "plugin/vst2/Opcodes.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>

namespace {

std::intptr_t host(ptx::vst2::AEffect*, std::int32_t opcode, std::int32_t, std::intptr_t, void*, float)
{
    return opcode == ptx::vst2::audioMasterVersion ? 2400 : 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    void* library = ::dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        std::fprintf(stderr, "mini_host: %s\n", ::dlerror());
        return 2;
    }
    auto entry = reinterpret_cast<ptx::vst2::PluginEntryProc>(::dlsym(library, "VSTPluginMain"));
    ptx::vst2::AEffect* effect = entry != nullptr ? entry(&host) : nullptr;
    std::printf("%s\n", effect != nullptr ? "effect" : "null");
    if (effect != nullptr && argc > 2 && std::strcmp(argv[2], "--exit-open") == 0) {
        effect->dispatcher(effect, ptx::vst2::effMainsChanged, 0, 1, nullptr, 0);
        std::fflush(stdout);
        std::exit(0);
    }
    if (effect != nullptr)
        effect->dispatcher(effect, ptx::vst2::effClose, 0, 0, nullptr, 0);
    ::dlclose(library);
    return effect != nullptr ? 0 : 1;
}
