// The grammar's parse function once more, without the -dx trace: the tables
// and the actions are those of the traced one, byte for byte, but none of the
// trace's checks sit in the parser loop. Parser::runGrammar picks it whenever
// no trace is asked for.
#define SC_GRAMMAR_QUIET
#define SCYYDEBUG 0
#define scyyparse scyyparseQuiet
#include "ScGrammar.cpp"
