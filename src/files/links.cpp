/*
 * Turns one of four fixed words into an address and opens it with the desktop's default handler.
 * The word only selects a target and is never opened itself, so an unknown one fails before the
 * handler is called, as a missing manual does.
 */
#include "files/links.h"

#include <sys/stat.h>

#include <stdexcept>

#include "host/command.h"
#include "host/percent.h"
#include "host/platform.h"
#include "host/site.h"

namespace files {
namespace {

constexpr const char* MANUAL_FILE = "Sonavell Manual.html";
constexpr const char* MANUAL_MISSING =
    "The installed manual is missing. Reinstall Sonavell, or use Help > Latest manual online.";

std::string installed_manual_uri() {
  std::filesystem::path folder;
  try {
    folder = host::platform().resource_folder();
  } catch (const host::CommandError&) {
    // Passed on as it is; other exceptions are turned into a CommandError with their text.
    throw;
  } catch (const std::exception& error) {
    throw host::CommandError(error.what());
  }
  const auto manual = folder / MANUAL_FILE;
  struct stat info {};
  // stat follows symbolic links, so a link to a regular file counts; a folder does not.
  if (::stat(manual.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
    throw host::CommandError(MANUAL_MISSING);
  return host::file_uri(manual);
}

}  // namespace

void open_link(const std::string& which) {
  const host::Site& site = host::site();
  std::string target;
  if (which == "site") {
    target = site.home_page();
  } else if (which == "manual-online") {
    target = site.manual_page();
  } else if (which == "donate") {
    target = site.donate_url;
  } else if (which == "manual") {
    target = installed_manual_uri();
  } else {
    throw host::CommandError("unknown link");
  }
  host::platform().open_with_default_handler(target);
}

}  // namespace files
