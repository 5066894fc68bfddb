// Counting the threads the SIP stack started, to show that none outlives the engine.
#pragma once

// Learns where the stack's threads start, from a thread the stack makes for the test.
// Call after engine_init. 0, or -1 when the probe thread could not be made.
int stack_threads_learn(void);
// Threads of this process that the stack started and that have not ended.
int stack_threads_count(void);
