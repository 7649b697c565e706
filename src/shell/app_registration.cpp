/*
 * Retries a registration only when the error says that the name's owner vanished: five attempts
 * with 20 ms between them, so at most 80 ms of pauses.
 */
#include "shell/app_registration.h"

namespace shell {
namespace {

constexpr int ATTEMPTS = 5;
constexpr gulong RETRY_PAUSE_US = 20000;

// The instance that owned the name was gone before it answered.
bool owner_went_away(const GError* error) {
  return g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NO_REPLY) ||
         g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
         g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER);
}

}  // namespace

bool register_application(GApplication* app, GError** error) {
  for (int attempt = 1;; ++attempt) {
    GError* failure = nullptr;
    if (g_application_register(app, nullptr, &failure)) return true;
    // The last failure, or one of another kind, passes to the caller; earlier ones are freed here.
    if (attempt == ATTEMPTS || !owner_went_away(failure)) {
      g_propagate_error(error, failure);
      return false;
    }
    g_error_free(failure);
    g_usleep(RETRY_PAUSE_US);
  }
}

}  // namespace shell
