// The manual, the web site and the donation page: through the host's opener in the desktop
// program, in a new window in a plain browser.
import { desktop } from '../../desktop.js';
import { toast } from '../ui/feedback.js';
import { site, siteUrl } from './site.js';

const messageOf = (err) => err?.message ?? String(err);

async function openLink(which, browserUrl) {
  if (desktop) await desktop.openLink(which);
  else window.open(browserUrl, '_blank', 'noopener');
}

export async function openManual(online) {
  try {
    await openLink(online ? 'manual-online' : 'manual', siteUrl('manual.html'));
  } catch (err) {
    toast(`Could not open the manual: ${messageOf(err)}. Help → Latest manual online opens the website copy.`);
  }
}

export async function openWebsite() {
  try {
    await openLink('site', siteUrl());
  } catch {
    toast(`Couldn't open the browser. The website is ${site().domain}`);
  }
}

export async function openDonate() {
  try {
    await openLink('donate', site().donate);
    toast('Opening PayPal in your browser. Thank you for supporting Sonavell!');
  } catch {
    toast(`Couldn't open the browser. Donate at ${site().donate.replace(/^[a-z]+:\/\//i, '')}`, 9000);
  }
}
