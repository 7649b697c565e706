// Runs `open` as a user who answers each dialog that comes up by pressing one of its buttons,
// on a page of element records: `answers` maps a dialog to the button pressed.
export const SKIP_MISSING_SONGS = { '#locateDlg': '#locSkip' };
export const KEEP_SONGS_IN_PLACE = { '#mediaDlg': '#mediaNo' };

export async function answering(page, answers, open) {
  const dialogs = Object.keys(answers).map((selector) => page.element(selector));
  for (const dialog of dialogs) dialog.hidden = true;
  let settled = false;
  const opening = open().finally(() => {
    settled = true;
  });
  while (!settled) {
    for (const [selector, button] of Object.entries(answers)) if (!page.element(selector).hidden) page.element(button).click();
    await new Promise((resolve) => setImmediate(resolve));
  }
  return opening;
}
