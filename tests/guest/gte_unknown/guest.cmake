# A program that gives the GTE a command it does not have, for the fatal stop's test.
guest_exe(gte_unknown ${CMAKE_CURRENT_LIST_DIR}/gte_unknown.c)
