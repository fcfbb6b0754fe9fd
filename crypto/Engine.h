// The cipher engines: which vector instructions the CBC routines may use.
// Every engine gives the same bytes; the fastest one this processor runs
// is chosen at run time.
#pragma once

namespace kel {

enum class Engine : int { Portable = 0, Sse2 = 1, Avx2 = 2, Avx512 = 3 };

// "portable", "sse2", "avx2", "avx512".
const char* EngineName(Engine engine);
// false when the name is none of the four.
bool EngineFromName(const char* name, Engine* engine);

// Whether this processor and the operating system (saved vector state)
// run the engine: cpuid and xgetbv. Avx512 means AVX-512 F, BW and VL.
bool EngineSupported(Engine engine);
Engine BestEngine();

// The engine the file routines use: BestEngine() unless one was forced.
// Forcing exists for the tests and the benchmark, which measure and check
// every engine on one machine; an engine the processor lacks is refused.
Engine ActiveEngine();
bool ForceEngine(Engine engine);
void ClearForcedEngine();

}  // namespace kel
