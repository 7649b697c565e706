// EQ biquads after the Audio EQ Cookbook, shelves with a slope of 1.
#include <cmath>

#include "loudness_api.h"
#include "scratch.h"

dsp_status dsp_biquad_coefs(dsp_biquad_type type, double frequency_hz, double sample_rate_hz,
                            double gain_db, double q, double* coefficients) {
  const double a = std::pow(10.0, gain_db / 40.0);
  const double w = 2.0 * M_PI * frequency_hz / sample_rate_hz;
  const double cos_w = std::cos(w);
  const double sin_w = std::sin(w);
  double b0, b1, b2, a0, a1, a2;
  switch (type) {
    case DSP_BIQUAD_HIGH_PASS: {
      const double alpha = sin_w / (2.0 * q);
      b0 = (1.0 + cos_w) / 2.0;
      b1 = -(1.0 + cos_w);
      b2 = b0;
      a0 = 1.0 + alpha;
      a1 = -2.0 * cos_w;
      a2 = 1.0 - alpha;
      break;
    }
    case DSP_BIQUAD_PEAK: {
      const double alpha = sin_w / (2.0 * q);
      b0 = 1.0 + alpha * a;
      b1 = -2.0 * cos_w;
      b2 = 1.0 - alpha * a;
      a0 = 1.0 + alpha / a;
      a1 = -2.0 * cos_w;
      a2 = 1.0 - alpha / a;
      break;
    }
    case DSP_BIQUAD_LOW_SHELF:
    case DSP_BIQUAD_HIGH_SHELF: {
      const double shelf = 2.0 * std::sqrt(a) * (sin_w / 2.0 * std::sqrt(2.0));
      // The high shelf is the low shelf with the sign of cos w flipped in the (A - 1) terms.
      const double s = type == DSP_BIQUAD_LOW_SHELF ? 1.0 : -1.0;
      b0 = a * ((a + 1.0) - s * (a - 1.0) * cos_w + shelf);
      b1 = s * 2.0 * a * ((a - 1.0) - s * (a + 1.0) * cos_w);
      b2 = a * ((a + 1.0) - s * (a - 1.0) * cos_w - shelf);
      a0 = (a + 1.0) + s * (a - 1.0) * cos_w + shelf;
      a1 = -s * 2.0 * ((a - 1.0) + s * (a + 1.0) * cos_w);
      a2 = (a + 1.0) + s * (a - 1.0) * cos_w - shelf;
      break;
    }
    default:
      return DSP_BAD_ARGUMENT;
  }
  coefficients[0] = b0 / a0;
  coefficients[1] = b1 / a0;
  coefficients[2] = b2 / a0;
  coefficients[3] = a1 / a0;
  coefficients[4] = a2 / a0;
  return DSP_OK;
}

void dsp_biquad_run_piece(const float* input, float* output, size_t sample_count,
                          const double* coefficients, double* state) {
  const double b0 = coefficients[0], b1 = coefficients[1], b2 = coefficients[2];
  const double a1 = coefficients[3], a2 = coefficients[4];
  double x1 = state[0], x2 = state[1], y1 = state[2], y2 = state[3];
  for (size_t i = 0; i < sample_count; ++i) {
    const double x = input[i];
    // Flushed every sample: a fast-decaying filter would otherwise pass through the
    // denormal range (and write subnormal floats) within a few hundred samples of silence.
    const double y = dsp::flush_tiny(b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2);
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    output[i] = static_cast<float>(y);
  }
  state[0] = x1;
  state[1] = x2;
  state[2] = y1;
  state[3] = y2;
}

void dsp_biquad_run(const float* input, float* output, size_t sample_count,
                    const double* coefficients) {
  double state[4] = {0, 0, 0, 0};
  dsp_biquad_run_piece(input, output, sample_count, coefficients, state);
}
