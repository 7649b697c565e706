// Every command that the menus, the toolbar, the keys, MIDI mapping and Find a tool run, by id:
// the ids of the shortcut table (chrome/keys/shortcut-defs.js), and ids of their own for the
// commands that have no default key. main.js fills the table before anything can run one.

export const commands = Object.create(null);

export function fillCommands(entries) {
  for (const [id, run] of Object.entries(entries)) {
    if (id in commands) throw new Error(`command ${id} filled twice`);
    commands[id] = run;
  }
}

export function runCommand(id, ...args) {
  const run = commands[id];
  if (!run) throw new Error(`unknown command ${id}`);
  return run(...args);
}

// A menu item that runs a command by id, with the arguments given.
export function commandItem(label, id, ...args) {
  return { label, id, run: () => runCommand(id, ...args) };
}
