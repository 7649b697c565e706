// In-place radix-2 complex FFT.
#pragma once

#include <cstddef>
#include <vector>

namespace dsp {

class Fft {
 public:
  explicit Fft(size_t size);  // a power of two
  void transform(double* re, double* im) const;
  size_t size() const { return size_; }

 private:
  size_t size_;
  std::vector<size_t> reversed_;
  std::vector<double> cos_, sin_;
};

}  // namespace dsp
