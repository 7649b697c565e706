// Registering on a private session bus while the instance that owns the name quits.
#include "shell/app_registration.h"

#include <gtest/gtest.h>

namespace {

constexpr const char* APP_ID = "org.sonavell.RegistrationTest";
// With this flag RequestName gives up at once on a name that is taken, instead of queueing for it.
constexpr guint32 DO_NOT_QUEUE = 4;
constexpr guint32 PRIMARY_OWNER = 1;

// Starting the test bus also points DBUS_SESSION_BUS_ADDRESS at it, which is how the GApplication
// below finds it without being given an address.
class PrivateSessionBus {
 public:
  PrivateSessionBus() : bus_(g_test_dbus_new(G_TEST_DBUS_NONE)) { g_test_dbus_up(bus_); }
  ~PrivateSessionBus() {
    g_test_dbus_down(bus_);
    g_object_unref(bus_);
  }
  const char* address() const { return g_test_dbus_get_bus_address(bus_); }

 private:
  GTestDBus* bus_;
};

// Owns the application's name and leaves the bus at the first call it is sent, answering none,
// as an instance that is quitting does.
class QuittingOwner {
 public:
  // Opens a connection of its own rather than the shared session one, so closing it leaves the
  // application's connection alone.
  explicit QuittingOwner(const char* address)
      : connection_(g_dbus_connection_new_for_address_sync(
            address,
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, nullptr)) {
    g_dbus_connection_set_exit_on_close(connection_, FALSE);
    // Added before the name is requested, so no call to the owner can slip past it. GDBus runs
    // filters on its worker thread, so this works while the test thread is blocked in
    // registration.
    g_dbus_connection_add_filter(connection_, &QuittingOwner::quit_on_call, nullptr, nullptr);
    GVariant* reply = g_dbus_connection_call_sync(
        connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "RequestName", g_variant_new("(su)", APP_ID, DO_NOT_QUEUE), G_VARIANT_TYPE("(u)"),
        G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    guint32 result = 0;
    // A failed request gives no reply and leaves 0, so owns_name() is false and the test stops at
    // its first assertion.
    if (reply) {
      g_variant_get(reply, "(u)", &result);
      g_variant_unref(reply);
    }
    owns_name_ = result == PRIMARY_OWNER;
  }
  ~QuittingOwner() { g_object_unref(connection_); }
  bool owns_name() const { return owns_name_; }
  bool quit() const { return g_dbus_connection_is_closed(connection_); }

 private:
  static GDBusMessage* quit_on_call(GDBusConnection* connection, GDBusMessage* message,
                                    gboolean incoming, gpointer) {
    // Replies and signals must pass, among them the answer to the owner's own RequestName.
    if (!incoming || g_dbus_message_get_message_type(message) != G_DBUS_MESSAGE_TYPE_METHOD_CALL)
      return message;
    g_dbus_connection_close(connection, nullptr, nullptr, nullptr);
    // A filter owns the message it is given, so dropping it means releasing it and returning null.
    // The caller gets no reply.
    g_object_unref(message);
    return nullptr;
  }

  GDBusConnection* connection_;
  bool owns_name_ = false;
};

TEST(AppRegistration, BecomesTheRunningInstanceWhenTheOwnerQuitsDuringTheAttempt) {
  PrivateSessionBus bus;
  QuittingOwner owner(bus.address());
  ASSERT_TRUE(owner.owns_name());

  GApplication* app = g_application_new(APP_ID, G_APPLICATION_FLAGS_NONE);
  GError* error = nullptr;
  const bool registered = shell::register_application(app, &error);
  EXPECT_TRUE(registered) << (error ? error->message : "");
  EXPECT_FALSE(g_application_get_is_remote(app));
  // Shows that the owner really was called and left, as registering would also succeed if the name
  // had simply been free.
  EXPECT_TRUE(owner.quit()) << "the owner was asked before the name was taken";
  if (error) g_error_free(error);
  g_object_unref(app);
}

}  // namespace
