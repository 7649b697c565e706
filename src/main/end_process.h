// Ending the process at once, by every exit path of the program.
#pragma once

namespace program {

// Flushes the standard streams, removes the temporary files still owned and ends the process
// with `status`, running no destructors or exit handlers: asynchronous commands still running
// are dropped with their answers, and tool children die through their parent-death signal.
[[noreturn]] void end_process(int status);

}  // namespace program
