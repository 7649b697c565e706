/*
 * Hands work to GLib's main loop and remembers which thread runs it; until adopt_main_thread is
 * called, on_main_thread answers false everywhere.
 */
#include "shell/main_thread.h"

#include <glib.h>

#include <memory>
#include <thread>

#include "shell/gobject.h"

namespace shell {
namespace {

std::thread::id main_thread_id;

gboolean run_posted(gpointer data) {
  guarded("posted work", [data] { (*static_cast<std::function<void()>*>(data))(); });
  return G_SOURCE_REMOVE;
}

void free_posted(gpointer data) { delete static_cast<std::function<void()>*>(data); }

}  // namespace

void post(std::function<void()> work) {
  // Default priority runs ahead of GTK's redraws, unlike the usual idle priority. GLib calls
  // free_posted when the source goes.
  g_idle_add_full(G_PRIORITY_DEFAULT, run_posted,
                  std::make_unique<std::function<void()>>(std::move(work)).release(), free_posted);
}

void adopt_main_thread() { main_thread_id = std::this_thread::get_id(); }

bool on_main_thread() { return std::this_thread::get_id() == main_thread_id; }

}  // namespace shell
