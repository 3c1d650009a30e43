# The display-list demo: the demo's picture through an ordering table and DMA channel 2,
# on a disc of its own with its game description (packed like the demo's).
demo_disc(dl_demo SOURCE ${CMAKE_CURRENT_LIST_DIR}/dl_demo.c)
