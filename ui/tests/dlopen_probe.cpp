// Loads the probe module twice, runs its dialog each time and unloads it;
// prints each round's result, whether the application stayed the same and
// whether libqzui.so stayed mapped.
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 2) {
        return 2;
    }
    std::uintptr_t first = 0;
    for (int round = 1; round <= 2; ++round) {
        void* module = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
        if (module == nullptr) {
            std::printf("round %d: %s\n", round, dlerror());
            return 1;
        }
        auto run = reinterpret_cast<int (*)()>(dlsym(module, "RunProbeDialog"));
        auto app = reinterpret_cast<std::uintptr_t (*)()>(dlsym(module, "ProbeApplication"));
        const int result = run != nullptr ? run() : -100;
        const std::uintptr_t now = app != nullptr ? app() : 0;
        if (round == 1) {
            first = now;
        }
        dlclose(module);
        void* layer = dlopen("libqzui.so", RTLD_NOW | RTLD_NOLOAD);
        std::printf("round %d: %d same %d mapped %d\n", round, result, now != 0 && now == first ? 1 : 0,
                    layer != nullptr ? 1 : 0);
        if (layer != nullptr) {
            dlclose(layer);
        }
    }
    return 0;
}
