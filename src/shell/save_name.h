// The name a save dialog answers, as the platform's save panel gives it: a name typed without
// one of the filter's extensions gets the first of them; one with any of them keeps it.
#pragma once

#include <filesystem>

#include "host/platform.h"

namespace shell {

std::filesystem::path with_filter_extension(const std::filesystem::path& chosen,
                                            const host::FileFilter& filter);

}  // namespace shell
