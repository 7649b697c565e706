// The arrangement's own buttons on the page.
import { addTrackCommand } from '../arrange/tracks.js';
import { $ } from './dom.js';

export function wireEditButtons() {
  $('#btnAddTrack')?.addEventListener('click', () => addTrackCommand());
}
