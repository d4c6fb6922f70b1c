// The preparation's hot functions are compiled three times, for the x86-64
// baseline, for processors with AVX2 (x86-64-v3) and for those with AVX-512
// (x86-64-v4); the loader picks the copy once, from what the processor
// reports. All copies give the same results: floating-point contraction is
// off where they are built. The choice needs an ELF loader (an indirect
// function): Windows programs have the baseline copy only.
#pragma once

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(_WIN32) && \
    !defined(VELLORIA_BASELINE_ONLY)
#define VELLORIA_HOT __attribute__((target_clones("arch=x86-64-v4", "arch=x86-64-v3", "default")))
#else
#define VELLORIA_HOT
#endif
