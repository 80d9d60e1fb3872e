// The grammar's parse function once more, without the -dx trace: the automaton
// and the actions are those of the traced one, but none of the trace's checks
// sit in the parser loop. Parser::runGrammar picks it whenever no trace is
// asked for.
//
// It is compiled from a copy of the generated parser (made by the build,
// compiler/front/cmake/ChainGrammar.cmake) that differs in a few places:
// - actions and gotos are looked up in full tables unpacked from Bison's at
//   compile time, one look each;
// - a reduction builds its result in the place of its first symbol instead of
//   aside, unless its code could read $1 after writing $$;
// - chains of reductions that only pass a value on are skipped. The
//   expression grammar climbs its precedence levels through rules such as
//   `sum: product` without code of their own: each of them pops a symbol,
//   pushes the same value back and goes to the next state. With the lookahead
//   token known (or in states that reduce without one), such a chain always
//   ends in the same state for the same state below it, state reached and
//   token, and the stack keeps its depth and its values. The parser goes to
//   that end at once,
// so that every shift, every other reduction and every error happens in the
// same state as in the traced parser, with the same values and messages.
#include <atomic>
#include <cstdint>
#include <string_view>

#define SC_GRAMMAR_QUIET
#define SCYYDEBUG 0
#define scyyparse scyyparseQuiet

// The action on a lookahead token and the goto of a reduction come from full
// tables (one look each) made from Bison's packed ones at compile time.
static int scAction(int state, int token);
static int scGoto(int below, int rule);
#define SC_ACTION(state, token) scAction(state, token)
#define SC_GOTO(below, rule) scGoto(below, rule)

static int scChainEnd(int below, int state, int lookahead);

// A reduction by a rule that only passes its value on (one symbol, no code)
// keeps the value where it is and only replaces the state on top: taken at
// once where the lookahead decides it, and after a shift into a state that
// takes it without a lookahead; the chain that may follow is skipped as after
// any goto (at sc_after_goto, after the goto of a reduction).
static bool scPasses(int rule);
static int scPassesUnread(int state);
#define SC_PASSES(rule) scPasses(rule)
#define SC_PASS_ON(rule)                                                                           \
    do {                                                                                           \
        --yyssp;                                                                                   \
        yystate = scGoto(*yyssp, rule);                                                            \
        goto sc_after_goto;                                                                        \
    } while (0)
#define SC_AFTER_SHIFT()                                                                           \
    do {                                                                                           \
        if (const int rule = scPassesUnread(yystate)) {                                            \
            yystate = scGoto(*yyssp, rule);                                                        \
            goto sc_after_goto;                                                                    \
        }                                                                                          \
    } while (0)
static bool scMayPass(int state);
#define SC_AFTER_GOTO()                                                                            \
    do {                                                                                           \
        if (scMayPass(yystate))                                                                    \
            yystate = scChainEnd(*yyssp, yystate, yychar);                                         \
    } while (0)

// A reduction's result is built in the place of its first symbol (for an
// empty rule the free place above the stack), where the parser would copy it
// to afterwards; it starts as $1 there just as the copy does. Only the rules
// for which scCopiesResult is true build it aside and copy it over, as the
// traced parser does for all.
static bool scCopiesResult(int rule);
#define SC_BEGIN_REDUCTION()                                                                       \
    (yyvalp = scCopiesResult(yyn) ? (yyval = yyvsp[1 - yylen], &yyval) : yyvsp + (1 - yylen))
#define SC_END_REDUCTION()                                                                         \
    do {                                                                                           \
        if (yyvalp == &yyval) {                                                                    \
            YYPOPSTACK(yylen);                                                                     \
            *++yyvsp = yyval;                                                                      \
        } else {                                                                                   \
            yyssp -= yylen;                                                                        \
            yyvsp = yyvalp;                                                                        \
        }                                                                                          \
    } while (0)
static int scRuleLength(int rule);
#define SC_RULE_LENGTH(rule) scRuleLength(rule)

#include "ScGrammarActions.h"
#include "ScGrammarChained.cpp"

namespace {

// Bison's tables unpacked: per state and token the action as the parser
// decides it once it holds the token (a state to shift to, a rule to reduce
// by as a negative number, 0 for a syntax error), and per state below and
// nonterminal the state a reduction goes to.
struct FullTables {
    std::int16_t action[YYNSTATES][YYNTOKENS] = {};
    std::int16_t go[YYNNTS * YYNSTATES] = {};
};
static_assert(YYNSTATES <= 32767 && YYNRULES <= 32767);

constexpr FullTables makeFullTables() {
    FullTables tables;
    for (int state = 0; state < YYNSTATES; ++state) {
        for (int token = 0; token < YYNTOKENS; ++token) {
            const int n = yypact[state] + token;
            int action;
            if (n < 0 || YYLAST < n || yycheck[n] != token) {
                action = -yydefact[state];
            } else {
                action = yytable[n];
                // A found entry is a shift (> 0) or a reduction (< 0): the
                // code 0 stays free for errors.
                if (action == 0)
                    throw "a found action is 0";
            }
            tables.action[state][token] = static_cast<std::int16_t>(action);
        }
    }
    for (int lhs = 0; lhs < YYNNTS; ++lhs) {
        for (int below = 0; below < YYNSTATES; ++below) {
            const int i = yypgoto[lhs] + below;
            tables.go[lhs * YYNSTATES + below] =
                0 <= i && i <= YYLAST && yycheck[i] == below ? yytable[i] : yydefgoto[lhs];
        }
    }
    return tables;
}

constexpr FullTables kFull = makeFullTables();

// Stands for "no lookahead read yet" in the chain memo.
constexpr int kNoToken = YYNTOKENS;
static_assert(YYNSTATES <= 1024 && kNoToken < 128, "the memo key has 10, 10 and 7 bits");

struct ActionRules {
    bool runsCode[YYNRULES + 1] = {}; // rules count from 1
};

constexpr ActionRules makeActionRules() {
    ActionRules rules;
    constexpr int withCode[] = {SC_GRAMMAR_ACTION_RULES};
    for (int rule : withCode)
        rules.runsCode[rule] = true;
    return rules;
}

constexpr ActionRules kActionRules = makeActionRules();

// Actions that read $1 and write $$ and stay right when $$ is $1's place: each
// takes what it needs of $1 (a value, or a member that its writes into $$ do
// not touch) before anything is written. An action that hands the whole of $1
// and a part of $$ to one call is not among them; neither is any action whose
// code differs from these by a character.
constexpr std::string_view kReadFirst[] = {
    "{ SC_TRY(parser->constName(yyvsp[0].text, yyval.constant)); }",
    "{ SC_TRY(parser->constCount(yyvsp[-2].text, yyvsp[0].text, yyval.constant)); }",
    "{ yyval.i = 1; yyval.constant = yyvsp[0].constant; }",
    "{ SC_TRY(parser->ioEventOptions(yyvsp[-1].i, yyvsp[0].constant, yyval)); }",
    "{ SC_TRY(parser->arrayDimension(yyvsp[0].constant, yyval.i)); }",
    "{ SC_TRY(parser->assign(yyvsp[-3].expr, yyvsp[0].expr)); yyval.expr = ScExprDesc{}; "
    "yyval.expr.storageMark = yyvsp[-1].i; }",
    "{ SC_TRY(parser->compoundAssign(yyvsp[-2].i, yyvsp[-3].expr, yyvsp[0].expr)); yyval.expr = "
    "ScExprDesc{}; yyval.expr.storageMark = yyvsp[-1].i; }",
    "{ parser->literalFloat(yyvsp[0].constant.dval, yyval.expr); }",
    "{ parser->literalInt(yyvsp[0].constant.ival, yyval.expr); }",
    "{ SC_TRY(parser->simpleVariable(yyvsp[0].text, yyval.expr)); }",
    "{ parser->stringLiteral(yyvsp[0].text, yyval.expr); }",
    "{ SC_TRY(parser->userdefinedType(yyvsp[0].text, yyval.typeDesc)); }",
};

struct FirstAndResult {
    int rule;
    std::string_view code;
};

struct ResultCopied {
    bool rules[YYNRULES + 1] = {};
};

constexpr ResultCopied makeResultCopied() {
    ResultCopied copied;
    constexpr FirstAndResult both[] = {SC_GRAMMAR_FIRST_AND_RESULT_RULES{0, ""}};
    for (const FirstAndResult& rule : both) {
        if (rule.rule == 0)
            continue;
        bool known = false;
        for (std::string_view code : kReadFirst)
            known = known || code == rule.code;
        copied.rules[rule.rule] = !known;
    }
    return copied;
}

constexpr ResultCopied kResultCopied = makeResultCopied();

// What the parser loop needs to know of a rule, in one place, and per state
// whether its default reduction only passes a value on (a state that passes
// one on for some token only is rare: there the reductions are simply taken
// one by one).
struct RuleInfo {
    std::uint32_t goRow = 0; // where the row of its nonterminal begins in kFull.go
    std::int8_t length = 0;
    bool copiesResult = false;
    bool passes = false; // one symbol and no code
};

struct RuleTables {
    RuleInfo rule[YYNRULES + 1] = {};
    bool mayPass[YYNSTATES] = {};
    // The passing rule a state reduces by without reading a token, or 0.
    std::int16_t passesUnread[YYNSTATES] = {};
};

constexpr RuleTables makeRuleTables() {
    RuleTables tables;
    for (int rule = 1; rule <= YYNRULES; ++rule) {
        RuleInfo& info = tables.rule[rule];
        info.goRow = static_cast<std::uint32_t>((yyr1[rule] - YYNTOKENS) * YYNSTATES);
        info.length = yyr2[rule];
        info.copiesResult = kResultCopied.rules[rule];
        info.passes = yyr2[rule] == 1 && !kActionRules.runsCode[rule];
    }
    for (int state = 0; state < YYNSTATES; ++state) {
        tables.mayPass[state] = tables.rule[yydefact[state]].passes;
        if (yypact_value_is_default(yypact[state]) && tables.mayPass[state])
            tables.passesUnread[state] = yydefact[state];
    }
    return tables;
}

constexpr RuleTables kRules = makeRuleTables();

// The rule that Bison reduces by in `state` with `token`, when it is a unit
// rule that only passes its value on; 0 for anything else (a shift, an error,
// another rule, or a state that would read the token first). A state that
// reduces without reading has its default rule in every column of its row.
int passingRule(int state, int token) {
    if (token == kNoToken)
        return kRules.passesUnread[state];
    const int action = kFull.action[state][token];
    return action < 0 && kRules.rule[-action].passes ? -action : 0;
}

int followChain(int below, int state, int token) {
    // An LR automaton has no cycle of unit reductions; the bound only keeps
    // a broken table from hanging the compiler.
    for (int steps = 0; steps < YYNSTATES && state != YYFINAL; ++steps) {
        const int rule = passingRule(state, token);
        if (rule == 0)
            break;
        state = scGoto(below, rule);
    }
    return state;
}

// The memo: direct-mapped, shared by all parses and threads. The key (27
// bits) is multiplied by an odd number modulo 2^27, which maps keys one to
// one: the top 12 bits choose the entry and the other 15 are kept in it as
// the tag, beside the valid bit and the chain's end. An entry is one word, so
// a reader sees an old or a new entry, each of them right.
constexpr int kMemoBits = 12;
constexpr std::uint32_t kKeyMask = (1u << 27) - 1;
constexpr std::uint32_t kTagMask = (1u << (27 - kMemoBits)) - 1;
constexpr std::uint32_t kValid = 1u << (27 - kMemoBits);
constexpr int kTagShift = 11;
std::atomic<std::uint32_t> chainMemo[1u << kMemoBits];

} // namespace

static bool scCopiesResult(int rule) {
    return kRules.rule[rule].copiesResult;
}

static int scRuleLength(int rule) {
    return kRules.rule[rule].length;
}

static bool scPasses(int rule) {
    return kRules.rule[rule].passes;
}

static int scPassesUnread(int state) {
    return kRules.passesUnread[state];
}

static int scAction(int state, int token) {
    return kFull.action[state][token];
}

static int scGoto(int below, int rule) {
    return kFull.go[kRules.rule[rule].goRow + below];
}

static bool scMayPass(int state) {
    return kRules.mayPass[state];
}

static int scChainEnd(int below, int state, int lookahead) {
    int token;
    if (lookahead == TOK_SCYYEMPTY)
        token = kNoToken;
    else if (lookahead <= TOK_YYEOF)
        token = YYSYMBOL_YYEOF;
    else if (lookahead == TOK_SCYYerror)
        return state; // the parser goes to its error recovery, as it would
    else
        token = YYTRANSLATE(lookahead);

    const std::uint32_t key = static_cast<std::uint32_t>(below) |
                              static_cast<std::uint32_t>(state) << 10 |
                              static_cast<std::uint32_t>(token) << 20;
    const std::uint32_t mixed = (key * 0x9E3779B1u) & kKeyMask;
    const std::uint32_t index = mixed >> (27 - kMemoBits);
    const std::uint32_t tag = kValid | (mixed & kTagMask);
    const std::uint32_t entry = chainMemo[index].load(std::memory_order_relaxed);
    if (entry >> kTagShift == tag)
        return static_cast<int>(entry & 0x3ff);
    const int end = followChain(below, state, token);
    chainMemo[index].store(tag << kTagShift | static_cast<std::uint32_t>(end),
                           std::memory_order_relaxed);
    return end;
}
