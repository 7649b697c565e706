// The keys of the open dialogs and popups. Each one takes its keys when it opens and gives them
// back when it closes; the newest sees a key first. `keys(e)` answers true for a key it takes,
// which then goes no further. A modal owner lets nothing past it to the popups below or the
// timeline: only the commands that work over every dialog. An owner with a context (the note
// editor, the Beatmapper) gets the key routed through that context's shortcuts.
const owners = [];

export function ownKeys(name, keys, { modal = true, context = null } = {}) {
  releaseKeys(name);
  owners.push({ name, keys, modal, context });
}

export function releaseKeys(name) {
  const at = owners.findIndex((owner) => owner.name === name);
  if (at >= 0) owners.splice(at, 1);
}

export const keyOwners = () => [...owners].reverse();

// A dialog element shown or hidden together with its keys, named by its id.
export function showOwning(dialog, keys, options) {
  dialog.hidden = false;
  ownKeys(dialog.id, keys, options);
}

export function hideOwning(dialog) {
  dialog.hidden = true;
  releaseKeys(dialog.id);
}

// Keys that close on Escape (and run `enter`, if given, on Enter outside the dialog's buttons,
// which press themselves).
export function closesOn(close, enter = null) {
  return (e) => {
    if (e.key === 'Escape') close();
    else if (enter && e.key === 'Enter' && !e.target?.closest?.('button, select, a')) enter();
    else return false;
    e.preventDefault();
    return true;
  };
}
