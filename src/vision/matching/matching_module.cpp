// The matching module's one exported symbol. Everything else in the module is hidden, so
// its copies of the picture code bind to themselves and never to the program's.
#include "vision/matching/template_search.hpp"

namespace {
constexpr velto::vision::matching::ModuleEntry kEntry{velto::vision::matching::kModuleVersion,
                                                      &velto::vision::matching::find_template};
}

extern "C" __attribute__((visibility("default"))) const velto::vision::matching::ModuleEntry* velto_matching_module() {
    return &kEntry;
}
