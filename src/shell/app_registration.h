// Registering the application on the session bus.
#pragma once

#include <gio/gio.h>

namespace shell {

// g_application_register, tried again while a running instance that owned the name goes away
// during the attempt (a start just as the previous one quits): the bus then answers with an error
// instead of the running instance, and the next attempt finds the name free.
bool register_application(GApplication* app, GError** error);

}  // namespace shell
