// Ending the process at once, by every exit path of the program.
#pragma once

namespace host {

// Flushes the standard streams and ends the process with `status`, running no destructors or
// exit handlers: asynchronous commands still running are dropped with their answers.
[[noreturn]] void end_process(int status);

}  // namespace host
