#pragma once
// Hot pixel loops are written as fixed-size blocks that the compiler vectorises
// at -O2; on x86-64 GCC also builds an AVX2/FMA copy picked at load time. Results
// do not depend on the copy: the loops are integer or exact in double precision.
// Not under ThreadSanitizer: the resolvers that pick the copy run before its
// runtime is ready.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
#define QD_SIMD_CLONES __attribute__((target_clones("arch=x86-64-v3", "default")))
#else
#define QD_SIMD_CLONES
#endif
