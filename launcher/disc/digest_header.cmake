# Writes the header with the supported disc's digest: DIGEST as given, or the SHA-256 of
# the file IMAGE. The header is rewritten only when its text changes.
if(DEFINED IMAGE)
  file(SHA256 ${IMAGE} DIGEST)
endif()
set(text "// Written by the build: the full-disc SHA-256 of the supported revision.\n#pragma once\n#define VT_SUPPORTED_DISC_SHA256 \"${DIGEST}\"\n")
set(old "")
if(EXISTS ${OUT})
  file(READ ${OUT} old)
endif()
if(NOT old STREQUAL text)
  file(WRITE ${OUT} "${text}")
endif()
