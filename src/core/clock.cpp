/*
 * Keeps the process-wide clock pointer, the system clock until replaced; a null replacement
 * restores it.
 */
#include "core/clock.h"

#include <atomic>

namespace mirelo {
namespace {
SystemClock g_system;
std::atomic<Clock*> g_clock{&g_system};
} // namespace

Clock& clock() { return *g_clock.load(); }
void setClock(Clock* c) { g_clock.store(c ? c : &g_system); }

} // namespace mirelo
