// Puts the editor chrome on the page: the navigation settings and keys, the menu bar, Find a
// tool, the properties panel, help, text size, the update check and the remembered layout.
import { fillHooks } from '../hooks.js';
import { menuShortcut } from './combos.js';
import { installKeyRouting } from './key-dispatch.js';
import { restoreLayout } from './layout.js';
import { buildMenuBar, markMenubar } from './menubar.js';
import { loadNavigationSettings, readNavigationSettings, storeNavigationFollow } from './navigation-store.js';
import { renderProps, shownClipsKey } from './props.js';
import { restoreTextSize } from './text-size.js';
import { updateEditTools, wireToolbar } from './toolbar-wiring.js';
import { scheduleUpdateCheck } from './updates.js';
import { wireHelp } from './help.js';

export function wireChrome(desktop) {
  fillHooks({
    readNavigationSettings: () => readNavigationSettings(desktop),
    requestHostNavigationSettings: () => loadNavigationSettings(),
    restoreTextSize,
    scheduleUpdateCheck,
    buildMenuBar,
    installKeyRouting,
    restoreLayout,
    renderProps,
    shownClipsKey,
    updateEditTools,
    menuShortcut,
    markMenubar,
    storeNavigationFollow,
  });
  wireToolbar();
  wireHelp();
}
