/* The packaged Duktape engine, compiled with its interrupt counter and execution time-out check, so
 * that a page's script that never ends is stopped with a RangeError instead of holding up the run
 * loop. The check asks ui::ScriptContext (qm_script_budget_exhausted) whether the evaluation has run
 * past its budget. */
#define DUK_COMPILING_DUKTAPE
#include <duk_config.h>

#define DUK_USE_INTERRUPT_COUNTER
#undef DUK_USE_EXEC_TIMEOUT_CHECK
#define DUK_USE_EXEC_TIMEOUT_CHECK(udata) qm_script_budget_exhausted(udata)
int qm_script_budget_exhausted(void* udata);

#include <duktape.c>
