// Waiting on a condition outside the program (a file, a process): what takes a moment on a quiet
// machine can take many seconds on a loaded one.

// Polls `check` every `every` ms for at most `ms`; whether it came to hold.
export async function waitFor(check, ms = 60000, every = 100) {
  const deadline = Date.now() + ms;
  while (!check()) {
    if (Date.now() > deadline) return false;
    await new Promise((resolve) => setTimeout(resolve, every));
  }
  return true;
}
