# cmake -DINPUT=file -DOUTPUT=file.cpp -DSYMBOL=Name -P embed_asset.cmake
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR size "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
# Break the initialiser into lines so that compilers and editors cope with it.
string(REGEX REPLACE "((0x..,){32})" "\\1\n" bytes "${bytes}")
file(WRITE "${OUTPUT}.tmp"
  "#include \"scene/assets.h\"\n\nnamespace zendrel {\n\n"
  "extern const unsigned char ${SYMBOL}[] = {\n${bytes}\n};\n"
  "extern const std::size_t ${SYMBOL}Size = ${size};\n\n}  // namespace zendrel\n")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
