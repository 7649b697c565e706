// The program's version from the shell; none in a plain browser or when the service fails.
export async function appVersion() {
  try {
    return (await globalThis.__SHELL__.app.getVersion()) || null;
  } catch {
    return null;
  }
}
