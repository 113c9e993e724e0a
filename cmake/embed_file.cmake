# Run with -P: writes OUTPUT, a C++ file holding the bytes of INPUT under the name SYMBOL.
if(NOT EXISTS "${INPUT}")
  message(FATAL_ERROR "embedded file missing: ${INPUT} (install the font packages: scripts/install-deps.sh)")
endif()
file(READ "${INPUT}" _hex HEX)
string(LENGTH "${_hex}" _len)
math(EXPR _size "${_len} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," _bytes "${_hex}")
# Break the array into lines of 32 bytes so compilers and editors stay comfortable.
string(REGEX REPLACE "((0x..,){32})" "\\1\n" _bytes "${_bytes}")
file(WRITE "${OUTPUT}" "#include <cstddef>\nextern const unsigned char ${SYMBOL}[];\nextern const std::size_t ${SYMBOL}_size;\nalignas(16) const unsigned char ${SYMBOL}[] = {\n${_bytes}0x00};\nconst std::size_t ${SYMBOL}_size = ${_size};\n")
