// The middle of a compilation: the databases, the prelude, the command-line
// constants and the source, compiled in that order through one script parser,
// with the CAN message types generated from the databases between constants
// and source.
#pragma once
#include <string>
#include <vector>

#include "ScOptions.h"

class PCode;
class ScParser;
class Symtab;
class SymtabEntryStruct;
class CANdbDatabaseList;

// Reads the databases, creates the symbol table, compiles the prelude, the
// constants text (none: null) and the source file, and prints what the
// verbosity asks for. 0, or the nonzero result of the first failing step.
int ScLoadAndCompile(ScParser& parser, PCode& pcode, const std::vector<ScDatabaseEntry>& databases,
                     int verbosity, const std::string& sourcePath, const std::string* constants);

// Defines CanMessage and CanMessageFd, compiles the prelude and records the
// addresses of its hidden variables in the parser. 0, or 1 when the prelude
// does not parse.
int lib_init(ScParser& parser, Symtab& symtab);

// The per-message struct types of every message of the databases and the two
// signal-value types. 0, or -1 after an error message.
int ScDefineCanMessageTypes(CANdbDatabaseList& databases, Symtab& symtab, ScParser& parser);

// Appends the members of CanMessage (fd false) or CanMessageFd (fd true).
void ScAddCanMessageMembers(SymtabEntryStruct& type, bool fd);

// One line per section record, in the parser's order.
void ScPrintSectionListing(const ScParser& parser);
