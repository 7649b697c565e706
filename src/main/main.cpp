// The program's entry: assembles the application in its fixed order and runs it.
#include <pthread.h>

#include <cstdio>
#include <optional>

#include "files/startup.h"
#include "host/app_context.h"
#include "main/command_table.h"
#include "main/end_process.h"
#include "main/main_window.h"
#include "shell/app.h"

namespace {

using program::end_process;

constexpr std::size_t CONTEXT_STACK_BYTES = 8 * 1024 * 1024;

// The context is built on a thread of its own with an 8 MiB stack.
host::AppContext build_context_on_its_thread() {
  // The job lives in this function's frame while the thread writes to it, so the function must not
  // return before the join.
  struct Job {
    std::optional<host::AppContext> context;
  } job;
  pthread_attr_t attributes;
  pthread_t thread;
  // The chain stops at the first failure: if the stack size is refused, no thread starts with a
  // default stack instead.
  const bool created = pthread_attr_init(&attributes) == 0 &&
                       pthread_attr_setstacksize(&attributes, CONTEXT_STACK_BYTES) == 0 &&
                       pthread_create(
                           &thread, &attributes,
                           [](void* data) -> void* {
                             // An exception leaving a thread function would terminate the program;
                             // caught here, it leaves `context` empty, which the caller reports.
                             try {
                               static_cast<Job*>(data)->context = host::build_app_context();
                             } catch (...) {
                             }
                             return nullptr;
                           },
                           &job) == 0;
  pthread_attr_destroy(&attributes);
  if (!created) {
    std::fprintf(stderr, "unable to create thread with 8MiB stack\n");
    end_process(101);
  }
  // Linux allows thread names of 15 characters; this one has 11. The result is ignored, since the
  // name only helps diagnosis.
  pthread_setname_np(thread, "app-context");
  pthread_join(thread, nullptr);
  if (!job.context) {
    std::fprintf(stderr, "the generated application context failed during its creation\n");
    end_process(101);
  }
  return std::move(*job.context);
}

}  // namespace

int main(int argc, char** argv) {
  // argv + 1 leaves out the program's own name.
  files::set_program_arguments({argv + 1, argv + argc});

  shell::Builder builder;
  builder.add_dialog_service();
  builder.setup(program::setup_main_window);
  builder.on_window_event(program::on_main_window_event);
  builder.invoke_handler(program::dispatch_command);
  // The main thread waits here until the context is complete, because the build below consumes it.
  host::AppContext context = build_context_on_its_thread();

  std::unique_ptr<shell::Application> app;
  try {
    app = builder.build(std::move(context));
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "error while starting Sonavell: %s\n", failure.what());
    end_process(101);
  }
  try {
    // end_process never returns, so the loop's status becomes the exit status and `app` is not
    // destroyed. Only an exception from run reaches the catch.
    end_process(app->run(argc, argv, files::on_run_event));
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "error while starting Sonavell: %s\n", failure.what());
    end_process(101);
  }
}
