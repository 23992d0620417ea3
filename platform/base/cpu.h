// Whether code for x86 instruction-set extensions is compiled in: on x86
// targets, unless the build defines TARVEL_NO_X86_INTRINSICS (e.g.
// -DCMAKE_CXX_FLAGS=-DTARVEL_NO_X86_INTRINSICS), which builds the portable
// code alone so that its path can be tested on an x86 machine too. Code
// under TARVEL_X86 still asks the processor at run time before it uses an
// extension beyond the target's baseline.
#pragma once

#if (defined(__x86_64__) || defined(__i386__)) && !defined(TARVEL_NO_X86_INTRINSICS)
#define TARVEL_X86 1
#else
#define TARVEL_X86 0
#endif
