# Makes the quiet parser's copy of the generated parser and the lists of the
# grammar's rules it needs:
#   cmake -DIN=ScGrammar.cpp -DOUT=ScGrammarChained.cpp -DRULES=ScGrammarActions.h -P ...
# The copy differs from the generated file in a few places, each replaced
# line for line so that the #line numbers stay right: the tables are constant
# expressions, actions and gotos come from ScGrammarQuiet.cpp's full tables,
# reductions build their result in place, and the chains of reductions that
# only pass a value on are skipped (SC_AFTER_GOTO, SC_AFTER_SHIFT, SC_PASS_ON).
# The rules with code are the case labels of the action switch. Anything that
# does not look exactly like the parser this was written for stops the build,
# so that a different Bison output is never patched in a wrong place.
cmake_minimum_required(VERSION 3.20)

file(READ "${IN}" text)

function(fail what)
  message(FATAL_ERROR "${IN}: ${what}; the chain step does not know this parser")
endfunction()

# Stops unless `piece` appears exactly once in `where`.
function(expect_once where piece what)
  string(FIND "${where}" "${piece}" at)
  string(FIND "${where}" "${piece}" at_last REVERSE)
  if(at EQUAL -1 OR NOT at EQUAL at_last)
    fail("${what} is missing or repeated")
  endif()
endfunction()

# Replaces the one place of `from` in the variable `var` by `to`.
function(replace_once var from to what)
  expect_once("${${var}}" "${from}" "${what}")
  string(REPLACE "${from}" "${to}" replaced "${${var}}")
  set(${var} "${replaced}" PARENT_SCOPE)
endfunction()

# The reduction as the copy expects it: the default value $$ = $1 is taken
# before the switch, and nothing but the switch lies between it and the goto.
foreach(piece
    "  yyval = yyvsp[1-yylen];\n\n\n  YY_REDUCE_PRINT (yyn);\n  switch (yyn)\n    {\n"
    "      default: break;\n    }\n"
    "  YYPOPSTACK (yylen);\n  yylen = 0;\n\n  *++yyvsp = yyval;\n"
    "  YYSTYPE yyval;\n")
  expect_once("${text}" "${piece}" "a piece of the reduction (${piece})")
endforeach()

# The action switch: every rule with a case label runs code.
string(FIND "${text}" "  switch (yyn)\n    {\n" switch_at)
string(FIND "${text}" "      default: break;\n    }\n" default_at)
if(default_at LESS switch_at)
  fail("the action switch ends before it begins")
endif()
math(EXPR length "${default_at} - ${switch_at}")
string(SUBSTRING "${text}" ${switch_at} ${length} switch_text)
string(REGEX MATCHALL "\n  case [0-9]+:" labels "${switch_text}")
set(rules "")
foreach(label ${labels})
  string(REGEX REPLACE "\n  case ([0-9]+):" "\\1" number "${label}")
  list(APPEND rules ${number})
endforeach()
list(LENGTH rules count)
if(count EQUAL 0)
  fail("the action switch has no cases")
endif()
string(REGEX MATCH "\n#define YYNRULES +([0-9]+)\n" nrules "${text}")
if(NOT nrules)
  fail("YYNRULES is missing")
endif()
set(nrules ${CMAKE_MATCH_1})
foreach(rule ${rules})
  if(rule LESS 1 OR rule GREATER nrules)
    fail("case ${rule} is not a rule")
  endif()
endforeach()
list(JOIN rules ", " rule_list)

set(chained "${text}")

# The tables are constant expressions, for the full tables made from them.
foreach(table yypact yydefact yypgoto yydefgoto yytable yycheck yyr1 yyr2)
  string(REGEX MATCHALL "\nstatic const yytype_u?int(8|16) ${table}\\[\\] =\n" found "${chained}")
  list(LENGTH found declarations)
  if(NOT declarations EQUAL 1)
    fail("the table ${table} is not declared where it was expected")
  endif()
  string(REGEX REPLACE "\nstatic const (yytype_u?int(8|16)) ${table}\\[\\] =\n"
         "\nstatic constexpr \\1 ${table}[] =\n" chained "${chained}")
endforeach()

# The action on a lookahead token from one look into the full table (a state,
# a rule as a negative number or 0 for an error); a rule that only passes its
# value on is taken at once.
replace_once(chained
"  yyn += yytoken;
  if (yyn < 0 || YYLAST < yyn || yycheck[yyn] != yytoken)
    goto yydefault;
  yyn = yytable[yyn];
  if (yyn <= 0)
    {
      if (yytable_value_is_error (yyn))
        goto yyerrlab;
      yyn = -yyn;
      goto yyreduce;
    }
"
"  yyn = SC_ACTION (yystate, yytoken);
  if (yyn <= 0)
    {
      if (yyn == 0)
        goto yyerrlab;
      yyn = -yyn;
      if (SC_PASSES (yyn))
        { SC_PASS_ON (yyn); goto yynewstate; }
      goto yyreduce;
    }
" "the action on a lookahead token")

# After the shift of a token: a state that takes a passing rule without
# reading a token is passed at once.
replace_once(chained
"  /* Discard the shifted token.  */
  yychar = TOK_SCYYEMPTY;
  goto yynewstate;
"
"  /* Discard the shifted token.  */
  yychar = TOK_SCYYEMPTY;
  SC_AFTER_SHIFT (); goto yynewstate;
" "the shift of a lookahead token")

# The goto of a reduction from the full table; after it (the state below and
# the new state known, the new state not pushed yet) the chain is skipped.
replace_once(chained
"    const int yylhs = yyr1[yyn] - YYNTOKENS;
    const int yyi = yypgoto[yylhs] + *yyssp;
    yystate = (0 <= yyi && yyi <= YYLAST && yycheck[yyi] == *yyssp
               ? yytable[yyi]
               : yydefgoto[yylhs]);
  }

  goto yynewstate;
"
"    yystate = SC_GOTO (*yyssp, yyn);




  }

  sc_after_goto: SC_AFTER_GOTO (); goto yynewstate;
" "the goto of a reduction")

# The result of a reduction is built in the place of its first symbol, where
# the parser would copy it to afterwards (SC_BEGIN_REDUCTION and
# SC_END_REDUCTION), and the rule's length comes from the quiet parser's rule
# table. Building in place is the same unless an action reads $1 after
# writing into $$: the rules whose action names both are listed below with
# their code, for ScGrammarQuiet.cpp to check against the ones known to read
# first.
string(REGEX REPLACE "([^A-Za-z0-9_])yyval([^A-Za-z0-9_])" "\\1(*yyvalp)\\2" direct_switch "${switch_text}")
string(REGEX REPLACE "([^A-Za-z0-9_])yyval([^A-Za-z0-9_])" "\\1(*yyvalp)\\2" direct_switch "${direct_switch}")
replace_once(chained "${switch_text}" "${direct_switch}" "the action switch")
replace_once(chained "  yyval = yyvsp[1-yylen];\n" "  SC_BEGIN_REDUCTION ();\n" "the default value")
replace_once(chained "  YYPOPSTACK (yylen);\n  yylen = 0;\n\n  *++yyvsp = yyval;\n"
             "  SC_END_REDUCTION ();\n  yylen = 0;\n\n\n" "the end of a reduction")
replace_once(chained "  yylen = yyr2[yyn];\n" "  yylen = SC_RULE_LENGTH (yyn);\n" "the length of the rule")
replace_once(chained "  YYSTYPE yyval;\n" "  YYSTYPE yyval; YYSTYPE *yyvalp = &yyval;\n"
             "the result of an action")

set(first_and_result "")
set(rest "${switch_text}")
while(TRUE)
  string(FIND "${rest}" "\n  case " at)
  if(at EQUAL -1)
    break()
  endif()
  math(EXPR at "${at} + 8")
  string(SUBSTRING "${rest}" ${at} -1 rest)
  if(NOT rest MATCHES "^([0-9]+): /\\* [^:\n]*:([^\n]*)  \\*/\n")
    fail("a case of the action switch does not name its rule")
  endif()
  set(number ${CMAKE_MATCH_1})
  string(STRIP "${CMAKE_MATCH_2}" rhs)
  if(rhs STREQUAL "%empty")
    set(length 0)
  else()
    separate_arguments(symbols UNIX_COMMAND "${rhs}")
    list(LENGTH symbols length)
  endif()
  string(FIND "${rest}" "\n    break;\n" end)
  if(end EQUAL -1)
    fail("case ${number} has no break")
  endif()
  string(SUBSTRING "${rest}" 0 ${end} body)
  # The code without the case line and the #line marks.
  string(FIND "${body}" "\n" line_end)
  math(EXPR line_end "${line_end} + 1")
  string(SUBSTRING "${body}" ${line_end} -1 body)
  string(REGEX REPLACE "#line [^\n]*" "" body "${body}")
  math(EXPR first "1 - ${length}")
  string(FIND "${body}" "yyvsp[${first}]" reads_first)
  string(REGEX MATCH "[^A-Za-z0-9_]yyval[^A-Za-z0-9_]" writes_result "${body}")
  if(length GREATER 0 AND NOT reads_first EQUAL -1 AND writes_result)
    string(REGEX REPLACE "[ \t\n]+" " " body "${body}")
    string(STRIP "${body}" body)
    string(REPLACE "\\" "\\\\" body "${body}")
    string(REPLACE "\"" "\\\"" body "${body}")
    string(APPEND first_and_result "    {${number}, \"${body}\"}, \\\n")
  endif()
endwhile()

file(WRITE "${OUT}.tmp" "${chained}")
file(WRITE "${RULES}.tmp"
"// Made by the build from the generated parser: the rules whose reduction
// runs code (a case of the action switch), ${count} of ${nrules}.
#pragma once
#define SC_GRAMMAR_ACTION_RULES ${rule_list}
// The rules whose action reads $1 and writes $$, with their code.
#define SC_GRAMMAR_FIRST_AND_RESULT_RULES \\
${first_and_result}
")
# Unchanged outputs keep their time stamps: no needless recompiles.
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(COPY_FILE "${RULES}.tmp" "${RULES}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp" "${RULES}.tmp")
