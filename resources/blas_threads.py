"""The numerical libraries work on one thread, set before numpy loads.

The tools work in small blocks, where a threaded BLAS gains nothing, and under a capped address
space its threads' buffers cannot be had and the threads spin instead of working.
"""

import os

for _name in ("OPENBLAS_NUM_THREADS", "OMP_NUM_THREADS", "MKL_NUM_THREADS"):
    os.environ.setdefault(_name, "1")
