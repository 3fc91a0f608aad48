// Placeholder until the reader lands.
#include "model/plg_reader.h"

PlgReadReport g_plg_report;
FILE* g_plg_progress_stream = nullptr;

int read_plg(FILE*) { return PLG_BAD_HEADER; }
const char* plg_result_message(int) { return nullptr; }
