// The editor's entry module: loads the parts in their order and runs the load-time steps.
import './../dsp.js';
import './../desktop.js';
