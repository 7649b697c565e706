// The export dialog's remembered settings: defaults with the stored fields laid over them.
const EXPORT_KEY = 'corvessa:export';

export const EXPORT_DEFAULTS = {
  format: 'wav', bits: 24, rate: 44100, kbps: 320, range: 'all', normalize: false,
  name: 'sonavell-mix', split: 'one', master: 'off', masterStyle: 'clean',
};

export function exportSettings() {
  try {
    const stored = JSON.parse(localStorage.getItem(EXPORT_KEY) ?? '{}');
    return { ...EXPORT_DEFAULTS, ...(stored && typeof stored === 'object' && !Array.isArray(stored) ? stored : {}) };
  } catch {
    return { ...EXPORT_DEFAULTS };
  }
}

export function storeExportSettings(settings) {
  try {
    localStorage.setItem(EXPORT_KEY, JSON.stringify(settings));
  } catch {
    // storage full or blocked: the settings are used this once
  }
}
