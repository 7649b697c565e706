// The opt-in check for a newer version: the site's "site-info.json" names the latest version.
import { appVersion } from './app-version.js';
import { toast } from '../ui/feedback.js';
import { site, siteUrl } from './site.js';

const CHECK_KEY = 'corvessa:checkUpdates';
const START_DELAY_MS = 4000;

// Dot-separated numbers compared piece by piece; a missing or non-numeric piece counts as 0.
export function newerVersion(a, b) {
  const pa = String(a).split('.');
  const pb = String(b).split('.');
  const piece = (list, i) => {
    const n = Number(list[i]);
    return Number.isFinite(n) && list[i]?.trim() !== '' ? n : 0;
  };
  for (let i = 0; i < Math.max(pa.length, pb.length); i++) {
    const d = piece(pa, i) - piece(pb, i);
    if (d) return d > 0;
  }
  return false;
}

export function checkUpdatesOn() {
  try {
    return localStorage.getItem(CHECK_KEY) === '1';
  } catch {
    return false;
  }
}

export async function checkForUpdates(quiet) {
  const mine = await appVersion();
  if (!mine) {
    if (!quiet) toast('Checking for updates works in the desktop app');
    return;
  }
  let latest;
  try {
    const answer = await fetch(siteUrl('site-info.json'), { cache: 'no-store' });
    if (!answer.ok) throw new Error(String(answer.status));
    latest = (await answer.json())?.version;
  } catch {
    if (!quiet) toast(`Couldn't reach ${site().domain} to check for updates. Check the internet connection.`);
    return;
  }
  if (typeof latest === 'string' && newerVersion(latest, mine)) {
    toast(`Sonavell ${latest} is out (you have ${mine}). Help → Sonavell website has the download.`, 12000);
  } else if (!quiet) {
    toast(`You have the latest version (${mine}).`);
  }
}

export function setCheckUpdates(on) {
  try {
    localStorage.setItem(CHECK_KEY, on ? '1' : '0');
  } catch {
    // not remembered
  }
  toast(on ? `Sonavell will check ${site().domain} for a new version each time it starts (it sends nothing about you).` : 'Update checks are off.');
  if (on) checkForUpdates(false);
}

export function scheduleUpdateCheck() {
  if (checkUpdatesOn()) setTimeout(() => checkForUpdates(true), START_DELAY_MS);
}
