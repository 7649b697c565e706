// The About box: version, credits, the licence and notices texts, and the donation link.
import { desktop } from '../../desktop.js';
import { appVersion } from './app-version.js';
import { openDonate } from './links.js';
import { site } from './site.js';
import { $ } from '../ui/dom.js';
import { closesOn, hideOwning, showOwning } from '../ui/key-owners.js';
import { el } from '../ui/element.js';

function buildAbout(card) {
  const button = (id, text, run, title = '') => {
    const b = el('button', { id, type: 'button', textContent: text, title });
    b.addEventListener('click', run);
    return b;
  };
  card.append(
    el('h2', { className: 'brand' }, ['Sona', el('span', { className: 'accent', textContent: 'vell' })]),
    el('div', { id: 'abVersion', className: 'muted' }),
    el('p', { textContent: 'Built with its desktop web-view shell and the libraries listed in the third-party notices. MP3 export uses LAME under the LGPL-3.0. The optional add-ons download Demucs, PyTorch, RVC, WORLD and DeepFilterNet from their publishers when they are installed.' }),
    el('p', { textContent: 'Only use voice models you have the right to use, and get permission before releasing anything made from other people\'s music.' }),
    el('pre', { id: 'abText', className: 'about-text', hidden: true }),
    el('div', { className: 'buttons' }, [
      button('abDonate', 'Donate…', openDonate, `Opens ${site().donate}`),
      button('abLicence', 'Licence and terms', () => showAboutText('LICENSE.txt')),
      button('abNotices', 'Third-party notices', () => showAboutText('THIRD-PARTY-NOTICES.txt')),
      button('abClose', 'Close', closeAbout),
    ]),
  );
}

function closeAbout() {
  hideOwning($('#aboutDlg'));
}

function aboutCard() {
  const card = $('#aboutDlg .help-card');
  if (!card.querySelector('#abText')) buildAbout(card);
  return card;
}

// However the box opens, it shows the version line.
async function showAbout() {
  aboutCard();
  showOwning($('#aboutDlg'), closesOn(closeAbout));
  const version = await appVersion();
  $('#abVersion').textContent = version ? `version ${version}` : '';
}

export function openAbout() {
  aboutCard();
  $('#abText').hidden = true;
  return showAbout();
}

// Shows a text in the box (diagnostics, when the clipboard refused them).
export function showInAbout(text) {
  aboutCard();
  const box = $('#abText');
  box.hidden = false;
  box.textContent = text;
  box.scrollTop = 0;
  return showAbout();
}

async function resourceText(name) {
  if (desktop) return desktop.resourceText(name);
  const answer = await fetch(name);
  if (!answer.ok) throw new Error(`${answer.status} ${answer.statusText}`);
  return answer.text();
}

export async function showAboutText(name) {
  showInAbout('Loading…');
  let text;
  try {
    text = await resourceText(name);
  } catch (err) {
    text = `Couldn't open ${name}: ${err?.message ?? err}`;
  }
  showInAbout(text);
}
