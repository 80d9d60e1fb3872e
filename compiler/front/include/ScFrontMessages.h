// The messages of the compiler front end: the lexer and preprocessor, the
// grammar and its actions. Errors unless marked as warnings. Texts are the
// compiler's own and are printed byte for byte as they stand here; the ones
// with conversions are printf formats.
#pragma once

// Source input, preprocessor and lexer
inline constexpr const char kMsgUnableToOpenSource[] = "Unable to open source";
inline constexpr const char kMsgEofInComment[] = "Unexpected eof in comment";
inline constexpr const char kMsgStringConstantTooLong[] = "String constant too long";
inline constexpr const char kMsgCharacterConstantTooLong[] = "Character constant too long";
inline constexpr const char kMsgBadOctalEscape[] = "Bad \\0 character escape";
inline constexpr const char kMsgBadHexEscape[] = "Bad \\x character escape";
inline constexpr const char kMsgBadEscape[] = "Bad character escape";
inline constexpr const char kMsgIncludeSyntax[] = "#include must be followed by a string or <...>.";
inline constexpr const char kMsgTrailingText[] = "Nothing is allowed to trail compiler directives.";
inline constexpr const char kMsgIncludeTooDeep[] =
    "Can not include file '%s' - no more than %d files can be recursively included.";
inline constexpr const char kMsgCannotOpenInclude[] = "Can not open include file '%s'";
inline constexpr const char kMsgNestedIf[] = "Nested #if are not allowed.";
inline constexpr const char kMsgIfOperand[] = "#if must be followed by a number or an identifier.";
inline constexpr const char kMsgIfdefOperand[] = "#ifdef must be followed by an identifier.";
inline constexpr const char kMsgIfndefOperand[] = "#ifndef must be followed by an identifier.";
inline constexpr const char kMsgIfUnknownConstant[] = "Unknown constant used with #if.";
inline constexpr const char kMsgIfNotInteger[] = "Only integer constants are allowed with #if.";
inline constexpr const char kMsgNestedElse[] = "Nested #else are not allowed.";
inline constexpr const char kMsgElseWithoutIf[] = "#else without preceeding #if.";
inline constexpr const char kMsgEndifWithoutIf[] = "#endif without preceeding #if.";
inline constexpr const char kMsgEofInIf[] = "Unexpected eof in #if.";
inline constexpr const char kMsgBadDirective[] = "Bad compiler directive.";

// Limits of the lexer and the include search
inline constexpr const char kMsgNumberTooLong[] = "Number constant too long";
inline constexpr const char kMsgIdentifierTooLong[] = "Identifier too long";
inline constexpr const char kMsgIntegerTooLarge[] = "Integer constant too large";
inline constexpr const char kMsgIncludePathTooLong[] =
    "Can not include file '%s' - the path is longer than %d characters.";
inline constexpr const char kMsgRegistryDirTooLong[] =
    "Include folder in the registry is longer than %d characters.";

// Grammar
inline constexpr const char kMsgSyntaxErrorUnexpected[] = "syntax error, unexpected %s";
inline constexpr const char kMsgSyntaxErrorExpecting[] = ", expecting %s";
inline constexpr const char kMsgSyntaxErrorOr[] = " or %s";
inline constexpr const char kMsgSyntaxError[] = "syntax error";
inline constexpr const char kMsgMemoryExhausted[] = "memory exhausted";
inline constexpr const char kMsgPragmaInternalNotAllowed[] = "__pragma_internal no longer allowed.";

// Constant expressions
inline constexpr const char kMsgConstOrNeedsInt[] = "Const-expression (||) requires integer type.";
inline constexpr const char kMsgConstAndNeedsInt[] = "Const-expression (&&) requires integer type.";
inline constexpr const char kMsgConstComparisonNeedsInt[] =
    "Const-expression (comparison) requires integer type %d %d.";
inline constexpr const char kMsgConstLshiftNeedsInt[] =
    "Const-expression (<<) requries integer type.";
inline constexpr const char kMsgConstRshiftNeedsInt[] =
    "Const-expression (>>) requires integer type.";
inline constexpr const char kMsgConstBitOrNeedsInt[] =
    "Const-expression (|) requires integer type.";
inline constexpr const char kMsgConstXorNeedsInt[] = "Const-expression (^) requires integer type.";
inline constexpr const char kMsgConstBitAndNeedsInt[] =
    "Const-expression (&) requires integer type.";
inline constexpr const char kMsgConstBadType[] = "Unable to handle type '%s' in const-expression";
inline constexpr const char kMsgConstIntDivisionByZero[] =
    "Division by zero in integer constant expression";
inline constexpr const char kMsgConstDoubleDivisionByZero[] =
    "Division by zero in double constant expression";
inline constexpr const char kMsgConstModNeedsInt[] = "Const-expression (%%) requires integer type.";
inline constexpr const char kMsgConstModuloZero[] =
    "Modulo zero in constant-expression not allowed";
inline constexpr const char kMsgSizeofUnknownKind[] = "sizeof(%s) is not known for this type.";
inline constexpr const char kMsgSizeofUndefined[] =
    "sizeof(%s) is not known because %s is undefined.";
inline constexpr const char kMsgConstantNotFound[] = "Constant '%s' not found.";
inline constexpr const char kMsgConstIllegalType[] =
    "Illegal type for '%s' in constant integer expression";
inline constexpr const char kMsgSymbolNotConstant[] = "Symbol '%s' must be a constant";
inline constexpr const char kMsgExpectedCount[] = "Expected a constant number or array count";
inline constexpr const char kMsgExpectedArrayBeforeCount[] =
    "Expected array to the left of '.count'";

// Declarations
inline constexpr const char kMsgSymbolAlreadyDefined[] = "Symbol \"%s\" already defined";
inline constexpr const char kMsgVariableHidesParameter[] =
    "Definition of variable \"%s\" hides local parameter"; // warning
inline constexpr const char kMsgConstStringHidesParameter[] =
    "Definition of const string \"%s\" hides local parameter"; // warning
inline constexpr const char kMsgConstValueHidesParameter[] =
    "Definition of const value \"%s\" hides local parameter"; // warning
inline constexpr const char kMsgConstDefinitionBadType[] =
    "Data type '%s' not supported for const-definition";
inline constexpr const char kMsgStaticOutsideFunction[] =
    "Static variables not allowed outside function/hook scope.";
inline constexpr const char kMsgTooManyStatics[] = "Unable to handle more static variables.";
inline constexpr const char kMsgMultipleDimensions[] = "Multiple dimensions not yet supported";
inline constexpr const char kMsgArrayDimensionNotPositive[] = "Array dimension must be > 0.";
inline constexpr const char kMsgVoidInAssignment[] = "'void' type not allowed in assignment";
inline constexpr const char kMsgInitStringTooLong[] = "Too many characters in initializing string";
inline constexpr const char kMsgInitStringNeedsCharArray[] =
    "Only arrays of 'byte' and 'char' can be initialized in this way";
inline constexpr const char kMsgInitFromNonConstant[] =
    "Attempt to initialize array from non constant '%s'";
inline constexpr const char kMsgInitFromNonStringConstant[] =
    "Attempt to initialize array from non string constant '%s'";
inline constexpr const char kMsgTooManyInitializers[] = "Too many initializers for array";
inline constexpr const char kMsgInitializerTruncated[] =
    "Floating-point array initializer truncated"; // warning
inline constexpr const char kMsgInitIllegalType[] = "Illegal type for initialized array";
inline constexpr const char kMsgInitNestedTooDeep[] = "Array initializer nested too deep";
inline constexpr const char kMsgInitTooManyLevels[] = "Too many levels of initializers";
inline constexpr const char kMsgUselessDefinition[] = "Useless definition: scope is lost";
inline constexpr const char kMsgComponentDefined[] = "Component with name '%s' already defined.";
inline constexpr const char kMsgDefaultNotInternal[] =
    "Attempt to set default value for non-internal code.";
inline constexpr const char kMsgDefaultNotInteger[] = "Only integer default values are allowed.";
inline constexpr const char kMsgUserTypeNotFound[] = "Userdefined type '%s' not found\n";
inline constexpr const char kMsgIdentNotFound[] = "Ident '%s' not found\n";
inline constexpr const char kMsgEnvVarChar[] = "EnvVar can't be of type 'char'.\n";
inline constexpr const char kMsgEnvVarArrayNotChar[] = "EnvVar array can only be of type 'char'.";
inline constexpr const char kMsgBadReturnType[] =
    "Type '%s' is not allowed as function return type.";
inline constexpr const char kMsgFunctionNotTopLevel[] =
    "Definition of function only possible on top level.";
inline constexpr const char kMsgTooManyParameters[] = "Too many function parameters.";
inline constexpr const char kMsgStructParameterWithAmpersand[] =
    "Structs are reference parameters without &.";
inline constexpr const char kMsgConstScalarParameter[] =
    "Only structs and arrays may have const specifier.";
inline constexpr const char kMsgArrayParameterWithAmpersand[] =
    "Arrays are reference parameters without &.";
inline constexpr const char kMsgDuplicateParameter[] =
    "Duplicate parameter name \"%s\" in function \"%s\"";
inline constexpr const char kMsgFunctionNameDefined[] = "Function name \"%s\" already defined";
inline constexpr const char kMsgDifferentReturnType[] =
    "Different return type in redefinition of function \"%s\"";
inline constexpr const char kMsgOverloadCollision[] = "Parameter %d overload collision.";
inline constexpr const char kMsgFunctionDefined[] = "Function \"%s\" already defined.";
inline constexpr const char kMsgFunctionNumberNotInternal[] =
    "Attempt to set function number for non-internal code.";
inline constexpr const char kMsgFunctionNumberMissing[] =
    "Function number missing for internal code.";
inline constexpr const char kMsgDestructorNotVoid[] = "Destructor function must be void.";
inline constexpr const char kMsgDestructorParameterCount[] =
    "Destructor function may only take one parameter.";
inline constexpr const char kMsgDestructorParameterNotStruct[] =
    "Destructor function may only take struct parameter.";
inline constexpr const char kMsgDestructorParameterType[] =
    "Destructor function must take correct type of parameter.";
inline constexpr const char kMsgDestructorDefined[] = "Type already has destructor.";
inline constexpr const char kMsgUnsupportedDefaultType[] = "Unsupported default value type";
inline constexpr const char kMsgNotAVariable[] = "Not a variable (%d)";
inline constexpr const char kMsgStructWithoutDefinition[] = "Struct without definition";
// Storage beyond what 32-bit data and frame offsets can address.
inline constexpr const char kMsgStorageTooLarge[] = "Storage of '%s' is too large.";

// Expressions and assignments
inline constexpr const char kMsgVariableNotFound[] = "Variable/constant '%s' not found.";
inline constexpr const char kMsgConstantBadType[] = "Constant '%s' has bad type (%d).";
inline constexpr const char kMsgCannotComputeValue[] = "Cannot compute the value of type '%s'.";
inline constexpr const char kMsgIntLoadMode[] = "Undefined mode %d for int variable load.";
inline constexpr const char kMsgFloatLoadMode[] = "Undefined mode %d for float variable load.";
inline constexpr const char kMsgCharLoadMode[] = "Undefined mode %d for char variable load.";
inline constexpr const char kMsgByteLoadMode[] = "Undefined mode %d for byte variable load.";
inline constexpr const char kMsgInvalidAssignmentTarget[] =
    "Invalid type (%s) on left side of assignment.";
inline constexpr const char kMsgVoidUnaryMinus[] = "'void' type not allowed for '-'";
inline constexpr const char kMsgUnaryMinusType[] = "Unary '-' not allowed for '%s'.";
inline constexpr const char kMsgVoidUnaryPlus[] = "'void' type not allowed for '+'";
inline constexpr const char kMsgUnaryPlusType[] = "Unary '+' not allowed for '%s'.";
inline constexpr const char kMsgVoidNot[] = "'void' type not allowed for '!'";
inline constexpr const char kMsgNotType[] = "'!' not allowed for '%s'.";
inline constexpr const char kMsgComplementType[] = "'~' not allowed for '%s'.";
inline constexpr const char kMsgCastToFloat[] = "Invalid type for casting to 'float'";
inline constexpr const char kMsgCastToInt[] = "Invalid type for casting to 'int'";
inline constexpr const char kMsgCastToChar[] = "Invalid type for casting to 'char'";
inline constexpr const char kMsgCastToByte[] = "Invalid type for casting to 'byte'";
inline constexpr const char kMsgVoidInBinaryOperation[] =
    "'void' type not allowed in binary operation";
inline constexpr const char kMsgBinaryOperatorTypes[] =
    "Invalid data types (%s,%s) for binary operator";
inline constexpr const char kMsgIntegerOperatorTypes[] =
    "Invalid data types (%s,%s) for binary integer-operator";
inline constexpr const char kMsgLogicalOperatorType[] =
    "Invalid data type (%s) for binary logical operator";
inline constexpr const char kMsgNoSuitableOperator[] =
    "Invalid data type - no suitable operator available.";
inline constexpr const char kMsgBadConditionType[] =
    "Type '%s' not allowed as conditional expression.";
inline constexpr const char kMsgArrayOffsetNotInteger[] = "Array offset must be of type integer.";
inline constexpr const char kMsgArrayOffsetNegative[] = "Array offset must be positive.";
inline constexpr const char kMsgIndexNotArray[] = "Left side of [] must be of array type";
inline constexpr const char kMsgNoVariable[] = "$1.s.var == NULL";
inline constexpr const char kMsgFloatIndexCast[] =
    "Implicit cast of 'float' used as array index to 'int'."; // warning
inline constexpr const char kMsgBadIndexType[] = "Invalid data type (%s) for array index.";
inline constexpr const char kMsgFloatSliceCast[] =
    "Implicit cast of 'float' used for array slicing to 'int'."; // warning
inline constexpr const char kMsgDotNotOnStruct[] =
    "Operator '.' is only valid on right side of struct.";
inline constexpr const char kMsgDotArrayUndefined[] =
    "array not defined when evaluating operator '.'.";
inline constexpr const char kMsgComponentNotFound[] = "Component '%s' not found in struct '%s'.";
inline constexpr const char kMsgArrayCountIsConst[] =
    "Class of __array.count is SC_CONST for some reason.";
inline constexpr const char kMsgComponentBadConstantType[] =
    "Component '%s' has bad constant type (%d).";
inline constexpr const char kMsgValueAsPvalue[] = "Values are not allowed as pvalues.";
inline constexpr const char kMsgClosedPvalueNotArray[] =
    "Only arrays allowed as closed expression pvalues.";
inline constexpr const char kMsgWrongLvalue[] = "Wrong lvalue: variable was expected";
inline constexpr const char kMsgConstantAsLvalue[] = "Constants are not allowed as lvalues.";
inline constexpr const char kMsgValueAsLvalue[] = "Values are not allowed as lvalues.";
inline constexpr const char kMsgClosedLvalueNotArray[] =
    "Only arrays allowed as closed expression lvalues.";
inline constexpr const char kMsgIncrementType[] = "'++' not allowed for type '%s'.";
inline constexpr const char kMsgDecrementType[] = "'--' not allowed for type '%s'.";
inline constexpr const char kMsgFunctionNotDefined[] = "Function \"%s\" not defined.";
inline constexpr const char kMsgCallsNestedTooDeep[] = "Function calls nested too deeply.";
inline constexpr const char kMsgArgumentCount[] = "Invalid argument count in function call %d %d";
inline constexpr const char kMsgVariadicArrayArgument[] =
    "Array of type '%s' not allowed as argument to variadic function.";
inline constexpr const char kMsgTooManyVariadicArguments[] =
    "Too many free arguments for variadic function.";
inline constexpr const char kMsgVariadicStructArgument[] =
    "Struct is not allowed as argument to variadic function.";
inline constexpr const char kMsgArrayArgumentWithAmpersand[] =
    "Arrays are reference arguments without &.";
inline constexpr const char kMsgStructArgumentWithAmpersand[] =
    "Structs are reference arguments without &.";
inline constexpr const char kMsgVariadicReferenceArgument[] =
    "Reference arguments are not allowed for variadic functions.";
inline constexpr const char kMsgNoMatchAtParameter[] =
    "Failed to find any matching function at parameter %d.";
inline constexpr const char kMsgNoMatchingFunctions[] = "No matching functions.";
inline constexpr const char kMsgAmbiguousCall[] = "Multiple equally matching functions.";
inline constexpr const char kMsgParameterCastToInt[] =
    "Implicit cast of parameter %d to int.\n"; // warning
inline constexpr const char kMsgParameterCastToFloat[] =
    "Implicit cast of parameter %d to float.\n"; // warning
inline constexpr const char kMsgNonVariableLvalue[] = "Non-variable not allowed as lvalue";
inline constexpr const char kMsgAssignToConstant[] =
    "Constant '%s' not allowed on left side of assignment.";
inline constexpr const char kMsgStructAssignment[] =
    "Structs are not allowed in normal assignments";
inline constexpr const char kMsgArrayToScalar[] = "Array types can only be assigned to array types";
inline constexpr const char kMsgArrayCopyNeedsVariables[] =
    "Assignment only possible between variables.";
inline constexpr const char kMsgArrayTypeMismatch[] =
    "Array type mismatch in assignment('%s' vs '%s').";
inline constexpr const char kMsgArrayCopyBaseTypes[] = "Only base type arrays are assignable.";
inline constexpr const char kMsgStringCopyNeedsVariable[] =
    "Assignment only possible to variables.";
inline constexpr const char kMsgTypeMismatch[] = "Type mismatch in assignment ('%s' vs '%s').";
inline constexpr const char kMsgSerializeTarget[] =
    "Serialization only possible to byte/char array.";
inline constexpr const char kMsgSerializeGlobal[] = "Serialization not possible at global level.";
inline constexpr const char kMsgDeserializeSource[] =
    "Deserialization only possible from byte/char array.";
inline constexpr const char kMsgDeserializeGlobal[] =
    "Deserialization not possible at global level.";
inline constexpr const char kMsgScalarToStruct[] =
    "Cannot assign simple type constant to struct/envvar.";
inline constexpr const char kMsgCompoundAggregate[] =
    "structs and arrays types are not allowed in assignments";
inline constexpr const char kMsgCompoundNeedsInt[] = "lvalue of type 'int' required";
inline constexpr const char kMsgSerializeNumberTooLarge[] =
    "too large number for serialization encoding";
inline constexpr const char kMsgSerializeHidden[] = "Attempt to serialize internal variable";
inline constexpr const char kMsgSerializeNonStruct[] =
    "Attempt to get serialization data for non-struct";
inline constexpr const char kMsgSerializeArraySize[] = "Bad array size (%d)!";
inline constexpr const char kMsgSerializePrematureEnd[] = "Premature end of serialization data!\n";
inline constexpr const char kMsgSerializeTooDeep[] =
    "Too many nested arrays in serialization data\n";
inline constexpr const char kMsgSerializeBadEnding[] =
    "Bad ending of serialization data (%d %d %d %d %d %d %d)!\n";
inline constexpr const char kMsgSerializeTooLong[] = "Serialization data longer than %d bytes.";

// Statements and hooks
inline constexpr const char kMsgReturnValueOutsideFunction[] =
    "Return with value only allowed in functions.";
inline constexpr const char kMsgReturnTypeMismatch[] =
    "Attempt to return '%s' from function with return type '%s'.";
inline constexpr const char kMsgReturnNothing[] =
    "Attempt to return nothing from function with return type '%s'.";
inline constexpr const char kMsgBreakOutside[] =
    "'break' is not allowed outside of loops/switches.";
inline constexpr const char kMsgContinueOutside[] = "'continue' is not allowed outside of loops.";
inline constexpr const char kMsgSwitchFloatCast[] =
    "Implicit 'float' -> 'int' cast in switch-statement."; // warning
inline constexpr const char kMsgCaseFloatCast[] =
    "Implicit 'float' -> 'int' cast for case label."; // warning
inline constexpr const char kMsgDuplicateCase[] = "multiple 'case' value (%d)";
inline constexpr const char kMsgCaseOutsideSwitch[] =
    "'case' is not allowed outside of switch-statement.";
inline constexpr const char kMsgDuplicateDefault[] =
    "'default' must not be defined twice in switch-statement.";
inline constexpr const char kMsgDefaultOutsideSwitch[] =
    "'default' is not allowed outside of switch-statement.";
inline constexpr const char kMsgBadNesting[] =
    "Bad conditional nesting (compiler internal error at %d)";
inline constexpr const char kMsgInvalidEnvvarHook[] = "Invalid 'envvar' hook detected";
inline constexpr const char kMsgInvalidKeyHook[] = "Invalid 'on key' hook detected";
inline constexpr const char kMsgInvalidHook[] = "Invalid '%s' hook detected";
inline constexpr const char kMsgInvalidCanHook[] = "Invalid 'on CanMessage' hook detected";
inline constexpr const char kMsgInvalidCanFdHook[] = "Invalid 'on CanMessageFd' hook detected";
inline constexpr const char kMsgInvalidCanTpHook[] = "Invalid 'on CanTpMessage' hook detected";
inline constexpr const char kMsgInvalidIoEventHook[] = "Invalid 'on IoEvent' hook detected";
inline constexpr const char kMsgCanChannelRange[] = "CAN channel [%d] out of range";
inline constexpr const char kMsgCanIdentifierRange[] = "CAN identifier [0x%x] out of range";
inline constexpr const char kMsgCanHookIllegalType[] = "Illegal type for '%s' in \"on CanMessage\"";
inline constexpr const char kMsgCanFlagTwice[] = "Double 'on CanMessage' flag '%c' detected";
inline constexpr const char kMsgCanFlagInvalid[] = "Invalid 'on CanMessage' flag '%c' detected";
inline constexpr const char kMsgCanFdRtr[] =
    "Invalid 'on CanMessageFd' hook: CANFD does not support RTR flag";
inline constexpr const char kMsgCanMaskForAny[] = "CAN ID mask not allowed for *";
inline constexpr const char kMsgCanMaskForBoxed[] = "CAN ID mask not allowed for [*]";
inline constexpr const char kMsgIoEventIllegalType[] = "Illegal type for '%s' in \"on IoEvent\"";
inline constexpr const char kMsgIoEventIllegalConstantType[] =
    "Illegal type %d for '%s' in \"on IoEvent\"";
inline constexpr const char kMsgIoEventIllegalExpressionType[] =
    "Illegal type %d for (expression) in \"on IoEvent\"";
inline constexpr const char kMsgIoEventFloatEvent[] = "Illegal float event type in \"on IoEvent\"";
inline constexpr const char kMsgIoEventTooManyOptions[] =
    "Only two options are allowed for \"on IoEvent\"";
