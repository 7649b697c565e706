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

void post_at(int priority, std::function<void()> work) {
  g_idle_add_full(priority, run_posted,
                  std::make_unique<std::function<void()>>(std::move(work)).release(), free_posted);
}

}  // namespace

void post(std::function<void()> work) { post_at(G_PRIORITY_DEFAULT, std::move(work)); }

void post_urgent(std::function<void()> work) { post_at(G_PRIORITY_HIGH, std::move(work)); }

void adopt_main_thread() { main_thread_id = std::this_thread::get_id(); }

bool on_main_thread() { return std::this_thread::get_id() == main_thread_id; }

}  // namespace shell
