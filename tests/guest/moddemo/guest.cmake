# The mod demo: a LUI/ORI pair and a data word whose values end in the scratchpad, on a
# disc of its own with its game description; its symbols name where the patches go.
demo_disc(moddemo SOURCE ${CMAKE_CURRENT_LIST_DIR}/moddemo.c)
guest_symbols(moddemo)
