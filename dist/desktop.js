// Stand-in for the host bridge: only what the start sequence asks of the host.
const core = globalThis.__SHELL__?.core;
export const desktop = core ? Object.freeze({ startupFile: () => core.invoke('startup_file') }) : null;
