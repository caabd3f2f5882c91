# Writes the manual page PAGE as plain text to TEXT with CR LF line ends,
# for Notepad: no escape sequences, no overstriking.
# Run as: cmake -DGROFF=<groff> -DPAGE=<kelvato.1> -DTEXT=<kelvato.txt> -P manual_text.cmake
execute_process(COMMAND ${GROFF} -man -Tascii -P-cbou ${PAGE}
                OUTPUT_VARIABLE text RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "groff failed on ${PAGE}")
endif()
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${TEXT} "${text}")
