# Lays out the portable data folder "Halvik" beside the program.
# Called with -DSOURCE=<repo data/Halvik> -DDEST=<folder beside the executable> -DVERSION=<banben>.
# An existing config.ini is kept (it holds the user's settings); only a missing one is written.
foreach(var SOURCE DEST VERSION)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "LayoutDataFolder: ${var} not set")
  endif()
endforeach()

file(MAKE_DIRECTORY "${DEST}" "${DEST}/SkinH" "${DEST}/ku" "${DEST}/ku/Wenjian")
file(GLOB skins LIST_DIRECTORIES false "${SOURCE}/SkinH/*")
if(skins)
  file(COPY ${skins} DESTINATION "${DEST}/SkinH")
endif()
if(NOT EXISTS "${DEST}/config.ini")
  # Plain ASCII, so it is valid GBK as it stands.
  file(WRITE "${DEST}/config.ini" "[Halvik]\r\nbanben=${VERSION}\r\n")
endif()
