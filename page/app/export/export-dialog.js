// The export dialog: filled from the remembered settings, kept consistent by the form rules,
// and running the export or the loudness measurement.
import { DSP } from '../../dsp.js';
import { editor } from '../arrange/model.js';
import { beatToSec } from '../arrange/tempo-map.js';
import { $ } from '../ui/dom.js';
import { closesOn, hideOwning, showOwning } from '../ui/key-owners.js';
import { toast } from '../ui/feedback.js';
import { fxTail } from '../arrange/fx-record.js';
import { projectEnd } from '../ui/geometry.js';
import { exportInfoLine, formRules } from './export-form.js';
import { exportOneFile, exportSplit } from './export-files.js';
import { exportRange } from './export-mix.js';
import { EXPORT_DEFAULTS, exportSettings, storeExportSettings } from './export-settings.js';
import { FORMATS } from '../formats/formats.js';
import { MASTER_STYLES, MASTER_TARGETS } from './master.js';
import { releaseArrays } from '../formats/release.js';
import { renderMix } from './render-mix.js';
import { splitTracks, trackFileName } from './track-list.js';

const FORM_CHANGES = ['#exFormat', '#exBits', '#exRate', '#exKbps', '#exRange', '#exSplit', '#exMaster', '#exMasterStyle'];
const MEASURE_RATE = 44100;

const loopEmpty = () => !(editor.loop.end > editor.loop.start);

function readForm() {
  return {
    format: $('#exFormat').value,
    bits: Number($('#exBits').value),
    rate: Number($('#exRate').value),
    kbps: Number($('#exKbps').value),
    range: $('#exRange').value,
    normalize: $('#exNormalize').checked,
    name: $('#exName').value.trim() || EXPORT_DEFAULTS.name,
    split: $('#exSplit').value,
    master: $('#exMaster').value,
    masterStyle: $('#exMasterStyle').value,
  };
}

// The settings an export would run with now: the open dialog's, else the remembered ones.
export function exportValues() {
  if (!$('#exportDlg').hidden) return readForm();
  const stored = exportSettings();
  return { ...stored, format: Object.hasOwn(FORMATS, stored.format) ? stored.format : EXPORT_DEFAULTS.format };
}

const setOptionsDisabled = (selector, disabled) => {
  for (const option of $(selector).options) option.disabled = disabled.includes(Number(option.value));
};

function updateExportForm() {
  const values = readForm();
  const rules = formRules(values);
  $('#exBitsRow').hidden = rules.bitsRowHidden;
  $('#exKbpsRow').hidden = rules.kbpsRowHidden;
  setOptionsDisabled('#exBits', rules.disabledBits);
  $('#exBits').value = String(rules.bits);
  setOptionsDisabled('#exRate', rules.disabledRates);
  $('#exRate').value = String(rules.rate);
  $('#exMasterStyleRow').hidden = rules.styleRowHidden;
  $('#exNormalize').disabled = rules.normalizeDisabled;
  $('#exNormalizeLabel').title = rules.normalizeTip;
  $('#exNameRow').hidden = rules.nameRowHidden;

  const settled = readForm();
  const [a, b] = exportRange(settled.range);
  const seconds = beatToSec(b) - beatToSec(a) + fxTail();
  const tracks = settled.split === 'markers' ? splitTracks(a, b) : [];
  const first = tracks.length ? trackFileName(0, tracks[0].name, FORMATS[settled.format].ext) : '';
  $('#exInfo').textContent = exportInfoLine(settled, seconds, tracks.length, first);
}

export function openExport() {
  if (projectEnd() === 0) return toast('Nothing to export yet');
  const s = exportSettings();
  $('#exFormat').value = Object.hasOwn(FORMATS, s.format) ? s.format : EXPORT_DEFAULTS.format;
  $('#exBits').value = String(s.bits);
  $('#exRate').value = String(s.rate);
  $('#exKbps').value = String(s.kbps);
  $('#exRange').value = loopEmpty() ? 'all' : s.range;
  $('#exRange').querySelector('option[value="loop"]').disabled = loopEmpty();
  $('#exNormalize').checked = Boolean(s.normalize);
  $('#exMaster').value = Object.hasOwn(MASTER_TARGETS, s.master) ? s.master : 'off';
  $('#exMasterStyle').value = Object.hasOwn(MASTER_STYLES, s.masterStyle) ? s.masterStyle : 'clean';
  $('#exSplit').value = s.split === 'markers' ? 'markers' : 'one';
  $('#exName').value = s.name;
  $('#exMeasureOut').textContent = '';
  $('#exProgress').textContent = '';
  $('#exGo').disabled = false;
  updateExportForm();
  showOwning($('#exportDlg'), closesOn(closeExport));
}

function closeExport() {
  hideOwning($('#exportDlg'));
}

const progress = (text) => {
  $('#exProgress').textContent = text;
};

export async function runExport() {
  const values = readForm();
  storeExportSettings(values);
  const go = $('#exGo');
  go.disabled = true;
  try {
    const report = values.split === 'markers' ? await exportSplit(values, progress) : await exportOneFile(values, progress);
    if (report) {
      closeExport();
      toast(report);
    }
  } catch (error) {
    progress(`Export failed: ${error?.message ?? error}`);
  } finally {
    go.disabled = false;
  }
}

function measurementText(lufs, peakDb, master) {
  if (!Number.isFinite(lufs)) return 'The mix is silent.';
  let text = `Mix now: ${lufs.toFixed(1)} LUFS, peak ${peakDb.toFixed(1)} dBTP`;
  if (peakDb > 0) text += ' (clipping)';
  const target = MASTER_TARGETS[master]?.lufs;
  if (target != null) {
    const difference = target - lufs;
    const change = Math.abs(difference) < 0.2
      ? 'about the same loudness'
      : `${Math.abs(difference).toFixed(1)} dB ${difference > 0 ? 'louder' : 'quieter'}`;
    text += ` \u00b7 mastering will make it ${change}`;
  }
  return text;
}

async function measureLoudness() {
  const button = $('#exMeasure');
  const out = $('#exMeasureOut');
  button.disabled = true;
  out.textContent = 'Measuring\u2026';
  try {
    const values = readForm();
    const [a, b] = exportRange(values.range);
    const buffer = await renderMix(MEASURE_RATE, a, b);
    const channels = [buffer.getChannelData(0), buffer.getChannelData(1)];
    const lufs = DSP.measureLufs(channels, MEASURE_RATE);
    const peakDb = 20 * Math.log10(DSP.truePeak(channels) + 1e-12);
    releaseArrays(channels);
    out.textContent = measurementText(lufs, peakDb, values.master);
  } catch (error) {
    out.textContent = `Couldn't measure: ${error?.message ?? error}`;
  } finally {
    button.disabled = false;
  }
}

export function wireExportDialog() {
  for (const selector of FORM_CHANGES) $(selector).addEventListener('change', updateExportForm);
  $('#exCancel').addEventListener('click', closeExport);
  $('#exGo').addEventListener('click', runExport);
  $('#exMeasure').addEventListener('click', measureLoudness);
}
