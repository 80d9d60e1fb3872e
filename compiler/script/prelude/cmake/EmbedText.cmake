# Turns a text file into a C++ source that defines it as a NUL-terminated char
# array and its length, so the text is part of the binary. Run as
#   cmake -DINPUT=<file> -DOUTPUT=<file.cpp> -DHEADER=<header> -DSYMBOL=<name>
#         -DLENGTH_SYMBOL=<name> -P EmbedText.cmake
# The bytes are written as character literals, one per byte: this avoids the
# length limits some compilers put on string literals, and works the same for
# native and cross builds. Carriage returns are dropped, so a checkout with
# CR LF line ends embeds the same text as one with LF.
foreach(var INPUT OUTPUT HEADER SYMBOL LENGTH_SYMBOL)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "EmbedText.cmake: ${var} is not set")
  endif()
endforeach()

file(READ "${INPUT}" hex HEX)
string(TOLOWER "${hex}" hex)
# Whole bytes only: two hex digits each, matched from the start.
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
string(REPLACE "'\\x0d'," "" bytes "${bytes}")
# Sixteen bytes to a line keeps the generated file readable in a diff.
string(REPEAT "'[^']+'," 16 line)
string(REGEX REPLACE "(${line})" "\\1\n    " bytes "${bytes}")
get_filename_component(name "${INPUT}" NAME)

set(out "// Generated from ${name} by EmbedText.cmake. Do not edit.\n")
string(APPEND out "#include \"${HEADER}\"\n\n")
string(APPEND out "extern const char ${SYMBOL}[] = {\n    ${bytes}'\\0'};\n\n")
string(APPEND out "extern const std::size_t ${LENGTH_SYMBOL} = sizeof(${SYMBOL}) - 1;\n")

# Write beside the target and rename, so an interrupted run never leaves a
# truncated source that a later build would take as up to date.
file(WRITE "${OUTPUT}.tmp" "${out}")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
