// Clean-up: noise, room echo, loud breaths, pops and mouth clicks removed by the add-on, the
// cleaned copy on a new track under the original.
import { desktop } from '../../desktop.js';
import { editor } from '../arrange/model.js';
import { toast } from '../ui/feedback.js';
import { byId, hideDialog, prepareDialog, runTool, showDialog, toolFoot } from './dialog.js';
import { processVocalClip } from './process-copy.js';
import { baseName } from './results.js';
import { cleanupArgs, cleanupSummary } from './cleanup-report.js';

const options = (pairs, start) =>
  pairs.map(([value, label]) => `<option value="${value}"${value === start ? ' selected' : ''}>${label}</option>`).join('');

const MARKUP = `<h2>Clean up vocal</h2>
<div id="clName" class="vt-name"></div>
<div class="exrow"><label for="clNoise">Noise</label><select id="clNoise">${options([['off', 'Leave it'], ['light', 'Light — natural, a little room tone left'], ['medium', 'Medium'], ['strong', 'Strong — removes all it can']], 'medium')}</select></div>
<div class="exrow"><label for="clRoom">Room echo</label><select id="clRoom">${options([['off', 'Leave it'], ['light', 'Light'], ['strong', 'Strong']], 'off')}</select></div>
<div class="exrow"><label for="clBreaths">Breaths</label><select id="clBreaths">${options([['0', 'Leave them'], ['6', 'A little quieter (−6 dB)'], ['10', 'Quieter (−10 dB)'], ['16', 'Much quieter (−16 dB)']], '10')}</select></div>
<label><input type="checkbox" id="clPlosives" checked> Soften "p" and "b" pops</label><br>
<label><input type="checkbox" id="clClicks" checked> Remove mouth clicks and lip smacks</label><br>
<label><input type="checkbox" id="clMute" checked> Mute the original track</label>
${toolFoot('cl', 'Clean up')}`;

const cleanup = { clip: null, busy: false };

export function openCleanup(clip) {
  prepareDialog('cleanDlg', 'cl', MARKUP, runCleanup);
  cleanup.clip = clip;
  byId('clName').textContent = baseName(editor.sources.get(clip.sourceId)?.name ?? '');
  byId('clProgress').textContent = '';
  byId('clBarWrap').hidden = true;
  byId('clInfo').textContent = desktop
    ? 'Works on a voice on its own (a recording or a Vocals stem). The cleaned copy goes on a new track under it.'
    : 'Clean-up works in the desktop app.';
  byId('clGo').disabled = !desktop || cleanup.busy;
  showDialog('cleanDlg');
}

export async function runCleanup() {
  const clip = cleanup.clip;
  if (!clip || !desktop || cleanup.busy) return;
  const args = cleanupArgs({
    noise: byId('clNoise').value,
    room: byId('clRoom').value,
    breaths: byId('clBreaths').value,
    plosives: byId('clPlosives').checked,
    clicks: byId('clClicks').checked,
  });
  if (!args) {
    toast('Nothing is switched on');
    return;
  }
  const name = baseName(editor.sources.get(clip.sourceId)?.name ?? 'vocal');
  await runTool(cleanup, { prefix: 'cl', key: 'clean', label: 'Cleaning up the vocal', failText: 'Clean-up failed: ' }, async (progress) => {
    const { res } = await processVocalClip(clip, {
      call: (wav, folder) => desktop.voice.tool(wav, { tool: 'cleanup', args, name, suffix: 'clean', folder }),
      trackName: 'Cleaned vocal',
      color: '#7ddc6f',
      mute: byId('clMute').checked,
      setStatusText: () => progress.loading('Loading the cleaned vocal…'),
    });
    hideDialog('cleanDlg');
    toast(`Cleaned up: ${cleanupSummary(res.done)} — compare by muting/unmuting the tracks`);
  });
}
