// Stands in for the DSP module's measurements, which the page takes through analysis streams:
// every stream answers `tempo()` and `key()` from the functions given.
export function stubMeasurements(DSP, { tempo, key }) {
  DSP.openAnalysis = () => ({ push() {}, tempo, key, close() {} });
}
